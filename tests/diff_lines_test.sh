#!/bin/sh
# callsift-diff shows a record as callsift -v shows it: a log compared with
# an empty one is all inserted records, whose text lines (after the '+') and
# JSON record objects (the "new" of each operation) must be callsift -v's
# lines and -v --format=json's objects, byte for byte. The logs given hold no
# string or dump long enough to be shortened by callsift-diff.
# Usage: diff_lines_test.sh CALLSIFT CALLSIFT_DIFF LOG...
set -u
callsift=$1
callsift_diff=$2
shift 2
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
: >"$tmp/empty.calllog"
failed=0
for log in "$@"; do
  for compare in values exact; do
    "$callsift_diff" --no-progress --compare=$compare --no-fold -U 0 "$tmp/empty.calllog" "$log" |
      sed -n 's/^+//p' >"$tmp/diff.txt"
    "$callsift" -v --no-progress "$log" >"$tmp/verbose.txt"
    if [ ! -s "$tmp/verbose.txt" ] || ! cmp -s "$tmp/diff.txt" "$tmp/verbose.txt"; then
      echo "FAILED: text lines of $log (--compare=$compare) differ from callsift -v's:"
      diff "$tmp/diff.txt" "$tmp/verbose.txt" | head -6
      failed=1
    fi
    "$callsift_diff" --no-progress --compare=$compare -f json "$tmp/empty.calllog" "$log" |
      sed -n 's/^{"op":"insert",[^{]*"new":\(.*\)}$/\1/p' >"$tmp/diff.json"
    "$callsift" -v -f json --no-progress "$log" >"$tmp/verbose.json"
    if [ ! -s "$tmp/verbose.json" ] || ! cmp -s "$tmp/diff.json" "$tmp/verbose.json"; then
      echo "FAILED: JSON records of $log (--compare=$compare) differ from callsift -v's:"
      diff "$tmp/diff.json" "$tmp/verbose.json" | head -6
      failed=1
    fi
  done
done
[ "$failed" = 0 ] && echo "callsift-diff's records read as callsift -v's"
exit "$failed"
