#!/bin/bash
# The DuckDB recipes of doc/queries.md, run with DuckDB from the npm registry
# (tests/duckdb, installed by tools/setup-test-machine) over three runs of the
# bundled logs written by callsift -v -f json: each gives the rows shown
# after it. Skipped (77) when Node.js or the DuckDB module is missing.
#
#   duckdb_test.sh CALLSIFT SOURCE_DIR NODE
set -u
callsift=$1
source_dir=$2
node=$3
samples=$source_dir/samples
if [ ! -d "$source_dir/tests/duckdb/node_modules/@duckdb/node-api" ]; then
  echo "SKIP: DuckDB is not installed; run tools/setup-test-machine"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

mkdir "$work/runs"
"$callsift" -v -f json "$samples/demo.calllog" >"$work/runs/console.jsonl" &&
  "$callsift" -q -v -f json --records=-20 "$samples/demo.calllog" >"$work/runs/short.jsonl" &&
  "$callsift" -v -f json "$samples/every-call.calllog" >"$work/runs/every.jsonl" ||
  { echo "FAIL: callsift could not write the runs"; exit 1; }

awk -v dir="$work/recipe" '
  /^```duckdb$/ { n++; file = dir n ".sql"; duckdb = 1; next }
  /^```sql$/ { duckdb = 0; next }
  /^```text$/ { if (duckdb) file = dir n ".out"; next }
  /^```$/ { file = ""; next }
  file != "" { print > file }
' "$source_dir/doc/queries.md"

recipes=0
for sql in "$work"/recipe*.sql; do
  [ -e "$sql" ] || break
  recipes=$((recipes + 1))
  expected=${sql%.sql}.out
  (cd "$work" && "$node" "$source_dir/tests/duckdb/query.mjs" "$sql") >"$work/got.txt" 2>&1
  cmp -s "$expected" "$work/got.txt" ||
    fail "recipe $(basename "$sql"): $(diff "$expected" "$work/got.txt")"
done
[ "$recipes" -gt 0 ] || fail "no DuckDB recipe found in doc/queries.md"

[ "$failures" = 0 ] || exit 1
echo "PASS: $recipes DuckDB recipes"
