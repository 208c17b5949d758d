#!/bin/sh
# Runs `make demo` as a newcomer would, on a tree of its own: it must build
# callsift alone (no tests, no benchmarks), print a few lines of build and
# then the report of the sample log, exactly the golden one. Skipped (77)
# where make is missing.
# Usage: make_demo_test.sh SOURCE_DIR GOLDEN_REPORT
set -u
source_dir=$1
golden=$2
command -v make >/dev/null 2>&1 || { echo "make not found: skipped"; exit 77; }
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
# A compiler cache, where there is one, spares the second build its time.
if command -v ccache >/dev/null 2>&1; then
  CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CMAKE_CXX_COMPILER_LAUNCHER
fi
if ! make --no-print-directory -C "$source_dir" demo BUILD="$tmp/build" JOBS=2 \
    >"$tmp/out" 2>&1; then
  cat "$tmp/out"
  echo "FAILED: make demo"
  exit 1
fi
failed=0
# The report follows the line that runs callsift.
run_line=$(grep -n "^$tmp/build/callsift samples/demo.calllog\$" "$tmp/out" | cut -d: -f1)
if [ -z "$run_line" ]; then
  echo "FAILED: no line that runs callsift"
  failed=1
elif [ "$run_line" -gt 6 ]; then
  echo "FAILED: $((run_line - 1)) lines of build before the report, not a few"
  failed=1
elif ! tail -n +"$((run_line + 1))" "$tmp/out" | cmp -s - "$golden"; then
  echo "FAILED: the report differs from $golden"
  failed=1
fi
for target in callsift_tests make_demo_log bench/bench_log bench/floor; do
  if [ -e "$tmp/build/$target" ]; then
    echo "FAILED: make demo built $target"
    failed=1
  fi
done
[ -x "$tmp/build/callsift" ] || { echo "FAILED: no $tmp/build/callsift"; failed=1; }
if [ "$failed" = 0 ]; then
  echo "ok: make demo built callsift alone in $((run_line - 1)) lines and reported the sample log"
else
  echo "its output:"
  cat "$tmp/out"
fi
exit "$failed"
