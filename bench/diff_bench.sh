#!/bin/sh
# Times callsift-diff on generated pairs of logs (make bench):
#   diff_bench.sh BUILD_DIR LOG_DIR [SIZE]
# 1. two SIZE (128M by default) mixed logs that differ in 100 scattered
#    records: callsift-diff against callsift reporting both logs, classic
#    and with -v (the decoding the comparison uses), with the peak memory of
#    each;
#    the page of the pair (-f html) is left in LOG_DIR/diff-page.html, for
#    bench/diff_page_bench.py;
# 2. --first on two such logs whose first difference lies within their
#    first thousand records.
# Each figure is the best of three runs, wall and CPU seconds; a run that
# exits with another status than expected (1 for two logs that differ)
# fails the script.
set -eu
build=$1
logs=$2
size=${3:-128M}
mkdir -p "$logs"
if [ ! -x /usr/bin/time ]; then
  echo "skipped: /usr/bin/time is not installed (Debian package time)"
  exit 77
fi

pair() {  # pair EDITS NAME: the pair, made once
  if [ ! -f "$logs/$2-old.calllog" ] || [ ! -f "$logs/$2-new.calllog" ]; then
    "$build/bench/bench_log_pair" mixed "$size" "$1" "$logs/$2-old.calllog" "$logs/$2-new.calllog"
  fi
}

best() {  # best LABEL STATUS COMMAND...: the best of three runs, which must exit with STATUS
  label=$1
  status=$2
  shift 2
  best_line=
  for run in 1 2 3; do
    /usr/bin/time -o "$logs/time.txt" -f '%e %U %S %M %x' "$@" >/dev/null 2>&1 || true
    line=$(tail -n 1 "$logs/time.txt")
    if [ "${line##* }" != "$status" ]; then
      echo "FAIL: $label: exit status ${line##* }, not $status"
      exit 1
    fi
    if [ -z "$best_line" ] || [ "$(echo "$line $best_line" | awk '{ print ($1 < $6) }')" = 1 ]; then
      best_line=$line
    fi
  done
  echo "$best_line" | awk -v label="$label" \
    '{ printf "%-44s %7.2f s wall %7.2f s cpu %8.1f MB peak\n", label, $1, $2 + $3, $4 / 1024 }'
}

pair 100 scattered
pair 5000 early
old="$logs/scattered-old.calllog"
new="$logs/scattered-new.calllog"
best "callsift OLD" 0 "$build/callsift" "$old"
best "callsift NEW" 0 "$build/callsift" "$new"
best "callsift -v OLD" 0 "$build/callsift" -v "$old"
best "callsift -v NEW" 0 "$build/callsift" -v "$new"
best "callsift-diff OLD NEW (100 scattered)" 1 "$build/callsift-diff" -q "$old" "$new"
best "callsift-diff --stat OLD NEW" 1 "$build/callsift-diff" -q --stat "$old" "$new"
best "callsift-diff --format=json OLD NEW" 1 "$build/callsift-diff" -q --format=json "$old" "$new"
best "callsift-diff -f html OLD NEW (the page)" 1 "$build/callsift-diff" -q -f html \
  -o "$logs/diff-page.html" "$old" "$new"
best "callsift-diff --first (first difference early)" 1 "$build/callsift-diff" -q --first \
  "$logs/early-old.calllog" "$logs/early-new.calllog"
