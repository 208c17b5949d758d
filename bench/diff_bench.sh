#!/bin/sh
# Times callsift-diff on generated pairs of logs (make bench):
#   diff_bench.sh BUILD_DIR LOG_DIR [SIZE [BASE_DIFF [RUNS]]]
# 1. two SIZE (128M by default) mixed logs that differ in 100 scattered
#    records: callsift-diff against callsift reporting both logs, classic
#    and with -v (the decoding the comparison uses), with the peak memory of
#    each;
#    the page of the pair (-f html) is left in LOG_DIR/diff-page.html, for
#    bench/diff_page_bench.py;
# 2. --first on two such logs whose first difference lies within their
#    first thousand records;
# 3. with BASE_DIFF, another build's callsift-diff: it and this one compare
#    the first pair RUNS times (9 by default), alternately, with the same
#    command line; the medians of each and their ratio.
# Each figure of 1 and 2 is the best of three runs, wall and CPU seconds; a
# run that exits with another status than expected (1 for two logs that
# differ) fails the script. The lines "goal:" set a figure against what it
# should stay within.
set -eu
build=$1
logs=$2
size=${3:-128M}
base_diff=${4:-}
ab_runs=${5:-9}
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
  # wall, cpu and peak KiB of the best run, for the goals
  best_wall=$(echo "$best_line" | awk '{ print $1 }')
  best_cpu=$(echo "$best_line" | awk '{ print $2 + $3 }')
  best_peak=$(echo "$best_line" | awk '{ print $4 }')
}

goal() {  # goal LABEL FIGURE LIMIT: met when FIGURE is at most LIMIT
  awk -v label="$1" -v figure="$2" -v limit="$3" 'BEGIN {
    verdict = (figure != "-" && figure + 0 <= limit + 0) ? "met" : "NOT MET"
    printf "goal: %-38s %7s, at most %-5s %s\n", label, figure, limit, verdict }'
}

ratio() {  # ratio A B: A / B to two places, or - when B is 0
  echo "$1 $2" | awk '{ if ($2 > 0) printf "%.2f", $1 / $2; else printf "-" }'
}

pair 100 scattered
pair 5000 early
old="$logs/scattered-old.calllog"
new="$logs/scattered-new.calllog"
best "callsift OLD" 0 "$build/callsift" "$old"
best "callsift NEW" 0 "$build/callsift" "$new"
best "callsift -v OLD" 0 "$build/callsift" -v "$old"
verbose_wall=$best_wall
verbose_cpu=$best_cpu
best "callsift -v NEW" 0 "$build/callsift" -v "$new"
verbose_wall=$(echo "$verbose_wall $best_wall" | awk '{ print $1 + $2 }')
verbose_cpu=$(echo "$verbose_cpu $best_cpu" | awk '{ print $1 + $2 }')
best "callsift-diff OLD NEW (100 scattered)" 1 "$build/callsift-diff" -q "$old" "$new"
goal "diff / (-v OLD + -v NEW), wall" "$(ratio "$best_wall" "$verbose_wall")" 2
goal "diff / (-v OLD + -v NEW), cpu" "$(ratio "$best_cpu" "$verbose_cpu")" 2
goal "callsift-diff peak memory, MB" \
  "$(echo "$best_peak" | awk '{ printf "%.1f", $1 / 1024 }')" 64
best "callsift-diff --stat OLD NEW" 1 "$build/callsift-diff" -q --stat "$old" "$new"
best "callsift-diff --format=json OLD NEW" 1 "$build/callsift-diff" -q --format=json "$old" "$new"
best "callsift-diff -f html OLD NEW (the page)" 1 "$build/callsift-diff" -q -f html \
  -o "$logs/diff-page.html" "$old" "$new"
best "callsift-diff --first (first difference early)" 1 "$build/callsift-diff" -q --first \
  "$logs/early-old.calllog" "$logs/early-new.calllog"
goal "callsift-diff --first, wall s" "$best_wall" 0.1

[ -n "$base_diff" ] || exit 0
# Alternate runs of the other build and this one, so that both meet the same
# load; medians of wall and CPU seconds.
: >"$logs/ab.txt"
for run in $(seq "$ab_runs"); do
  for side in base this; do
    program=$build/callsift-diff
    [ "$side" = base ] && program=$base_diff
    /usr/bin/time -o "$logs/time.txt" -f '%e %U %S %M %x' "$program" -q "$old" "$new" \
      >/dev/null 2>&1 || true
    line=$(tail -n 1 "$logs/time.txt")
    if [ "${line##* }" != 1 ]; then
      echo "FAIL: $side callsift-diff: exit status ${line##* }, not 1"
      exit 1
    fi
    echo "$side $line" >>"$logs/ab.txt"
  done
done
median() {  # median SIDE FIELD: of the runs in ab.txt
  awk -v side="$1" -v field="$2" '$1 == side {
      v = (field == "cpu") ? $3 + $4 : (field == "wall") ? $2 : $5 / 1024; print v }' \
    "$logs/ab.txt" | sort -n | awk '{ v[NR] = $1 } END {
      if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
for side in base this; do
  printf '%-44s %7.2f s wall %7.2f s cpu %8.1f MB peak (median of %s)\n' \
    "callsift-diff OLD NEW, $side" "$(median "$side" wall)" "$(median "$side" cpu)" \
    "$(median "$side" peak)" "$ab_runs"
done
echo "base: $base_diff"
goal "this / base, median wall" "$(ratio "$(median this wall)" "$(median base wall)")" 1.10
goal "this / base, median cpu" "$(ratio "$(median this cpu)" "$(median base cpu)")" 1.10
