#!/bin/bash
# callsift --format=sqlite, read back with the sqlite3 shell: the database
# holds the report's records, -v lines and JSON arguments; the recipes of
# doc/queries.md give what the document says; a run that is stopped or
# cannot write leaves no database and an existing file as it was.
#
#   sqlite_test.sh CALLSIFT SOURCE_DIR
set -u
callsift=$1
source_dir=$2
samples=$source_dir/samples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The files in the work folder whose names start with $1: none may be left
# behind beside a database that was not written.
leftovers() {
  (cd "$work" && ls -A | grep -F "$1" || true)
}

# A log of both samples, read one after the other: every call, and the
# demo's files.
cat "$samples/every-call.calllog" "$samples/demo.calllog" >"$work/both.calllog"

for log in "$samples/demo.calllog" "$samples/every-call.calllog" "$work/both.calllog"; do
  name=$(basename "$log")
  db=$work/$name.db
  if ! "$callsift" -q -f sqlite -o "$db" "$log"; then
    fail "$name: the database was not written"
    continue
  fi
  "$callsift" -v "$log" >"$work/v.txt"
  sqlite3 "$db" "SELECT line FROM records ORDER BY number" >"$work/lines.txt"
  cmp -s "$work/v.txt" "$work/lines.txt" || fail "$name: the -v lines differ from the report's"
  records=$(wc -l <"$work/v.txt")
  [ "$(sqlite3 "$db" "SELECT count(*) FROM records")" = "$records" ] ||
    fail "$name: record count"
  [ "$(sqlite3 "$db" "SELECT records FROM run")" = "$records" ] || fail "$name: run.records"
  [ "$(sqlite3 "$db" "SELECT max(number) FROM records")" = "$records" ] ||
    fail "$name: record numbers"
  # Calls by count, from the report's lines and from the database.
  sed 's/^[^ ]* [^ ]* [^ ]* \([^(]*\)(.*/\1/' "$work/v.txt" | sort | uniq -c |
    awk '{print $2 "|" $1}' | sort >"$work/calls.txt"
  sqlite3 "$db" "SELECT call, count(*) FROM records GROUP BY call" | sort >"$work/db_calls.txt"
  cmp -s "$work/calls.txt" "$work/db_calls.txt" || fail "$name: call counts"
  # The arguments are the -v JSON records' args, and parse.
  [ "$(sqlite3 "$db" "SELECT count(*) FROM records WHERE args IS NULL OR NOT json_valid(args)
                      OR json_type(args) <> 'array'")" = 0 ] ||
    fail "$name: an args column that does not parse"
  "$callsift" -v -f json "$log" | sed 's/.*"args"://; s/}$//' >"$work/args.txt"
  sqlite3 "$db" "SELECT args FROM records ORDER BY number" >"$work/db_args.txt"
  cmp -s "$work/args.txt" "$work/db_args.txt" || fail "$name: args differ from the JSON records'"
  [ "$(sqlite3 "$db" "SELECT end_reason FROM run")" = end_of_log ] || fail "$name: end_reason"
done

# Strings in the -v form, and the files view with the inferred uses.
db=$work/demo.calllog.db
[ "$(sqlite3 "$db" "SELECT group_concat(text, ';') FROM strings WHERE record = 22")" = \
  'U:\settings.dat' ] || fail "strings of record 22"
[ "$(sqlite3 "$db" "SELECT inferred_reads || ' ' || inferred_read_bytes FROM files
                    WHERE path = 'D:\media\title.xpr'")" = "2 65536" ] ||
  fail "the inferred reads of D:\\media\\title.xpr"
[ "$(sqlite3 "$db" "SELECT count(*) FROM records WHERE file_inferred = 1")" -gt 0 ] ||
  fail "no record marked inferred"
for index in records_call records_class records_offset; do
  [ "$(sqlite3 "$db" "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = '$index'")" = 1 ] ||
    fail "index $index missing"
done

# doc/sqlite-schema.md shows the database's own schema.
sed -n '/^```sql$/,/^```$/p' "$source_dir/doc/sqlite-schema.md" | sed '1d;$d' >"$work/schema.sql"
sqlite3 "$db" .schema >"$work/db_schema.sql"
cmp -s "$work/schema.sql" "$work/db_schema.sql" ||
  fail "doc/sqlite-schema.md: $(diff "$work/schema.sql" "$work/db_schema.sql")"

# Every recipe of doc/queries.md gives the output shown after it.
awk -v dir="$work/recipe" '
  /^```sql$/ { n++; file = dir n ".sql"; sqlite = 1; next }
  /^```duckdb$/ { sqlite = 0; next }
  /^```text$/ { if (sqlite) file = dir n ".out"; next }
  /^```$/ { file = ""; next }
  file != "" { print > file }
' "$source_dir/doc/queries.md"
recipes=0
for sql in "$work"/recipe*.sql; do
  recipes=$((recipes + 1))
  expected=${sql%.sql}.out
  sqlite3 -header "$db" <"$sql" >"$work/recipe_got.txt" 2>&1
  cmp -s "$expected" "$work/recipe_got.txt" ||
    fail "recipe $(basename "$sql"): $(diff "$expected" "$work/recipe_got.txt")"
done
[ "$recipes" -ge 6 ] || fail "only $recipes recipes found in doc/queries.md"

# Bad command lines.
for args in "-f sqlite" "-f sqlite -F -o $work/f.db" "-f sqlite -c -o $work/f.db" \
  "-f sqlite --strings -o $work/f.db" "-f sqlite --offsets -o $work/f.db"; do
  # shellcheck disable=SC2086
  "$callsift" $args "$samples/demo.calllog" >/dev/null 2>&1
  status=$?
  [ "$status" = 2 ] || fail "'$args' gave status $status, not 2"
done
[ -z "$(leftovers f.db)" ] || fail "a bad command line left a file"
cp "$samples/demo.calllog" "$work/self.calllog"
"$callsift" -f sqlite -o "$work/self.calllog" "$work/self.calllog" 2>/dev/null
[ $? = 2 ] || fail "the log as the database is not a bad command line"
cmp -s "$samples/demo.calllog" "$work/self.calllog" || fail "the log was written over"
[ "$(leftovers self.calllog.)" = "" ] || fail "a file was left beside the log"

# A large log: the demo log 32768 times over, 1.1 million records.
cp "$samples/demo.calllog" "$work/big.calllog"
for _ in $(seq 15); do
  cat "$work/big.calllog" "$work/big.calllog" >"$work/big2.calllog"
  mv "$work/big2.calllog" "$work/big.calllog"
done

# Stopped by a signal: no database under a fresh name, and an existing file
# as it was. Job control keeps SIGINT for the background run.
set -m
for signal in INT TERM; do
  for existing in no yes; do
    out=$work/stopped-$signal-$existing.db
    [ "$existing" = yes ] && echo "an earlier file" >"$out"
    "$callsift" -f sqlite -o "$out" "$work/big.calllog" 2>/dev/null &
    pid=$!
    sleep 0.5
    kill -"$signal" "$pid"
    wait "$pid"
    status=$?
    [ "$status" -gt 128 ] || fail "SIG$signal: the run was not stopped (status $status)"
    if [ "$existing" = yes ]; then
      [ "$(cat "$out")" = "an earlier file" ] || fail "SIG$signal: the existing file changed"
      [ "$(leftovers "$(basename "$out")")" = "$(basename "$out")" ] ||
        fail "SIG$signal: left $(leftovers "$(basename "$out")")"
    else
      [ -z "$(leftovers "$(basename "$out")")" ] ||
        fail "SIG$signal: left $(leftovers "$(basename "$out")")"
    fi
  done
done
set +m

# A run that cannot write: the file size limit stops the database early.
for existing in no yes; do
  out=$work/full-$existing.db
  [ "$existing" = yes ] && echo "an earlier file" >"$out"
  (
    ulimit -f 256
    trap '' XFSZ
    exec "$callsift" -f sqlite -o "$out" "$work/big.calllog"
  ) 2>"$work/err.txt"
  status=$?
  [ "$status" = 1 ] || fail "a failed write gave status $status"
  grep -q "^callsift: cannot write '.*full-$existing.db': .*; no database was written$" \
    "$work/err.txt" || fail "a failed write said: $(cat "$work/err.txt")"
  if [ "$existing" = yes ]; then
    [ "$(cat "$out")" = "an earlier file" ] || fail "a failed write changed the existing file"
    [ "$(leftovers "full-$existing.db")" = "full-$existing.db" ] || fail "a failed write left files"
  else
    [ -z "$(leftovers "full-$existing.db")" ] || fail "a failed write left a file"
  fi
done
"$callsift" -f sqlite -o "$work/no/such/folder/x.db" "$samples/demo.calllog" 2>"$work/err.txt"
[ $? = 1 ] || fail "a database in a missing folder is not status 1"

# A database written over an existing file replaces it whole.
echo "an earlier file" >"$work/replaced.db"
"$callsift" -q -f sqlite -o "$work/replaced.db" "$samples/demo.calllog" ||
  fail "writing over an existing file"
[ "$(sqlite3 "$work/replaced.db" "SELECT count(*) FROM records")" = 35 ] ||
  fail "the existing file was not replaced by the database"

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "all passed"
