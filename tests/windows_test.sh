#!/bin/sh
# Tests the Windows build under Wine, all in one Wine session.
#   windows_test.sh check
#       says in one line what is missing and exits 1 when this machine cannot
#       build for Windows or run Wine
#   windows_test.sh run LINUX_BUILD WINDOWS_BUILD
#       1. callsift_tests.exe, the unit and end-to-end suite, as one program;
#       2. callsift.exe against the Linux build's callsift on the sample log
#          and on generated benchmark logs, in every form of the command line:
#          the same report byte for byte but for CR LF line ends, the same
#          messages and the same exit status;
#       3. logs at paths in Latin, Greek and Japanese letters;
#       4. a gzip log, a report file (-o) and a followed log (--follow);
#       5. the HTML page of -f html: its data inflates to the Linux page's;
#       6. the zip: its files, no DLL beyond Windows' own, its callsift.exe
#          reporting as the built one does, and its callsift-diff.exe
#          comparing two generated logs as the Linux one does (--stat, and
#          side by side into a file with -o; folded text, JSON, the other
#          alignments and handle names; its page's data once inflated).
set -eu

find_wine() {
  for wine in wine64 wine /usr/lib/wine/wine64; do
    if command -v "$wine" >/dev/null 2>&1; then
      command -v "$wine"
      return
    fi
  done
}

if [ "${1:-}" = check ]; then
  missing=
  command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 ||
    missing="$missing g++-mingw-w64-x86-64-posix"
  [ -n "$(find_wine)" ] || missing="$missing wine64"
  [ -f /usr/src/googletest/CMakeLists.txt ] || missing="$missing googletest"
  if [ -n "$missing" ]; then
    echo "windows-test: skipped: the Windows build and its tests need$missing"
    exit 1
  fi
  exit 0
fi

[ "${1:-}" = run ] && [ $# -eq 3 ] || {
  echo "usage: windows_test.sh check | run LINUX_BUILD WINDOWS_BUILD" >&2
  exit 2
}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
linux=$(cd "$2" && pwd)
win=$(cd "$3" && pwd)
started=$(date +%s)
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

wine=$(find_wine)
wineserver=$(command -v wineserver || echo "$(dirname "$(readlink -f "$wine")")/wineserver")
# A Wine of its own in the build folder, quiet, without the .NET and HTML
# add-ons that it would offer to download, reading arguments as UTF-8.
export WINEPREFIX="$win/wineprefix" WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=" LC_ALL=C.UTF-8
work="$win/wine-test"
rm -rf "$work"
mkdir -p "$work"
# The prefix's server stays up until the end, so that only the first start,
# which sets up the prefix, is slow. One left by an earlier run is ended.
mkdir -p "$WINEPREFIX"
"$wineserver" -k 2>/dev/null || true
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null || true' EXIT
"$wine" wineboot -i >"$work/wineboot.log" 2>&1 || {
  cat "$work/wineboot.log"
  echo "FAIL: Wine does not start"
  exit 1
}

echo "windows-test: callsift_tests.exe under Wine"
if ! (cd "$win" && "$wine" ./callsift_tests.exe --gtest_brief=1); then
  fail "callsift_tests.exe"
fi

# Runs both programs in $work with the same arguments; their messages and
# exit status must be the same.
compared=0
run_both() {
  (cd "$work" && "$linux/callsift" "$@" >linux.out 2>linux.err) && linux_status=0 || linux_status=$?
  (cd "$work" && "$wine" "$win/callsift.exe" "$@" >win.out 2>win.err) && win_status=0 || win_status=$?
  compared=$((compared + 1))
  cmp -s "$work/linux.err" "$work/win.err" ||
    fail "callsift $*: messages differ: '$(cat "$work/linux.err")' and '$(cat "$work/win.err")'"
  [ "$linux_status" = "$win_status" ] ||
    fail "callsift $*: exit status $win_status, on Linux $linux_status"
}

# The Linux text with CR in front of each LF must be the Windows text.
expect_crlf() {
  LC_ALL=C sed 's/$/\r/' "$work/linux.out" >"$work/expected.out"
  cmp -s "$work/expected.out" "$work/win.out" ||
    fail "callsift $*: the text differs from the Linux one with CR LF line ends" \
      "($(cmp "$work/expected.out" "$work/win.out" 2>&1 | head -n 1))"
}

# The text report. Each LF of the Linux report must end a line, not sit
# inside a string: no CR, and every line starts as a record's does.
compare() {
  run_both "$@"
  if LC_ALL=C grep -q "$(printf '\r')" "$work/linux.out" ||
    LC_ALL=C grep -qv '^\([0-9A-F]\{8\} \)\{0,1\}0x' "$work/linux.out"; then
    fail "callsift $*: a string in the report holds a line break; compare by hand"
    return
  fi
  expect_crlf "$@"
}

# The text summary holds no text from the log.
compare_summary() {
  run_both "$@"
  expect_crlf "$@"
}

# JSON Lines end in LF on every host.
compare_json() {
  run_both "$@"
  cmp -s "$work/linux.out" "$work/win.out" ||
    fail "callsift $*: the JSON differs from the Linux one" \
      "($(cmp "$work/linux.out" "$work/win.out" 2>&1 | head -n 1))"
}

echo "windows-test: callsift.exe against the Linux callsift"
cp "$source_dir/samples/demo.calllog" "$work/demo.calllog"
compare demo.calllog
compare demo.calllog 2C
compare demo.calllog any any
compare --offsets --calls=NtCreateFile,NtOpenFile demo.calllog
compare --strings -s 2C demo.calllog
compare_json --format=json demo.calllog
compare_summary --summary demo.calllog
compare_json --summary --format=json demo.calllog
compare -e 'nt*file' -e '!NtReadFile' demo.calllog
compare -s 0x1EB demo.calllog
compare -s 7FFFFFFFFFFF demo.calllog
compare demo.calllog -e NtClose
compare_summary --summary=calls demo.calllog
compare_json --summary=strings --format=json demo.calllog
compare_summary --list-calls -e %file
compare_json --list-calls --format=json
# A generated log of 1 MiB is the start of the 4 MiB one of the same
# profile, so its size is the offset of a record well inside the larger log.
for profile in mixed raw-heavy; do
  "$linux/bench/bench_log" "$profile" 1M "$work/start.calllog" >/dev/null
  "$linux/bench/bench_log" "$profile" 4M "$work/$profile.calllog" >/dev/null
  compare "$profile.calllog"
  compare "$profile.calllog" "$(printf '%X' "$(wc -c <"$work/start.calllog")")"
  [ -s "$work/linux.out" ] || fail "$profile.calllog: no report from the inner offset to compare"
  compare "$profile.calllog" any any
  compare_json --format=json "$profile.calllog"
done
for name in "Ünïcödé.calllog" "αβγ.calllog" "日本語 folder/Ünïcödé αβγ 日本語.calllog"; do
  mkdir -p "$work/$(dirname "$name")"
  cp "$work/demo.calllog" "$work/$name"
  compare "$name"
done
compare "Ünïcödé αβγ 日本語 missing.calllog"
compare "日本語 folder"

echo "windows-test: gzip logs, -o and --follow"
# A gzip log reads as the plain one; the report file of -o holds the report
# with CR LF line ends.
gzip -c "$work/demo.calllog" >"$work/demo.calllog.gz"
compare demo.calllog.gz
compare demo.calllog
cp "$work/linux.out" "$work/plain.out"
run_both -o report.txt demo.calllog
LC_ALL=C sed 's/$/\r/' "$work/plain.out" | cmp -s - "$work/report.txt" ||
  fail "callsift -o report.txt: the file is not the report with CR LF line ends"
# --follow notices growth by polling: the log's first record, then the rest
# appended while callsift runs. Every wait has a deadline of 30 s.
lines_of() { if [ -f "$1" ]; then wc -l <"$1"; else echo 0; fi; }
wait_for_lines() {
  tries=0
  while [ "$(lines_of "$work/follow.out")" -lt "$1" ] && [ "$tries" -lt 300 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
}
head -c 20 "$work/demo.calllog" >"$work/follow.calllog"
(cd "$work" && exec "$wine" "$win/callsift.exe" -F follow.calllog >follow.out 2>follow.err) &
follower=$!
wait_for_lines 1
tail -c +21 "$work/demo.calllog" >>"$work/follow.calllog"
wait_for_lines "$(lines_of "$work/plain.out")"
kill "$follower" 2>/dev/null || true
wait "$follower" 2>/dev/null || true
LC_ALL=C sed 's/$/\r/' "$work/plain.out" | cmp -s - "$work/follow.out" ||
  fail "callsift -F: the followed log's report is not the whole report ($(lines_of "$work/follow.out") lines)"

echo "windows-test: the HTML page"
# callsift.exe writes the page the Linux callsift writes. Its compressed data
# may differ in its bytes, but it must inflate to the same -v lines, index
# and run data; tests/page/page_data.py compares what the two pages hold.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
compare_pages() {  # compare_pages LABEL: linux.html and win.html in $work
  compared=$((compared + 1))
  "$python" "$source_dir/tests/page/page_data.py" compare "$work/linux.html" "$work/win.html" \
    >"$work/pages.out" 2>&1 || fail "$1: $(cat "$work/pages.out")"
}
"$linux/bench/bench_log" prototype 1M "$work/prototype.calllog" >/dev/null
# The same command line for both (the page shows its options).
for log in demo.calllog mixed.calllog prototype.calllog raw-heavy.calllog; do
  rm -f "$work/page.html" "$work/linux.html" "$work/win.html"
  (cd "$work" && "$linux/callsift" -q -f html -o page.html "$log" && mv page.html linux.html) &&
    (cd "$work" && "$wine" "$win/callsift.exe" -q -f html -o page.html "$log" && mv page.html win.html) &&
    compare_pages "callsift -f html -o PAGE $log" ||
    fail "callsift -f html -o PAGE $log: no page from both programs"
done
# Into standard output, and with options that change what the page holds.
(cd "$work" && "$linux/callsift" -q -f html -e %file -e '!NtClose' --html-records=500 mixed.calllog \
  >linux.html) &&
  (cd "$work" && "$wine" "$win/callsift.exe" -q -f html -e %file -e '!NtClose' --html-records=500 \
    mixed.calllog >win.html) &&
  compare_pages "callsift -f html -e ... --html-records=500 mixed.calllog > PAGE" ||
  fail "callsift -f html mixed.calllog > PAGE: no page from both programs"

echo "windows-test: the zip"
zip_name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$win/CPackConfig.cmake")
zip="$win/$zip_name.zip"
if [ ! -f "$zip" ]; then
  fail "no $zip_name.zip in $win"
else
  mkdir "$work/zip"
  (cd "$work/zip" && cmake -E tar xf "$zip")
  unpacked="$work/zip/$zip_name"
  for file in callsift.exe callsift-diff.exe README.md LICENSE.txt CHANGELOG.md \
    callsift-manual.txt callsift-diff-manual.txt doc/guide.md doc/diff.md doc/page.png; do
    [ -s "$unpacked/$file" ] || fail "the zip holds no $zip_name/$file"
  done
  for exe in callsift.exe callsift-diff.exe; do
    for dll in $(x86_64-w64-mingw32-objdump -p "$unpacked/$exe" |
      sed -n 's/^[[:space:]]*DLL Name: //p'); do
      case $(echo "$dll" | tr '[:upper:]' '[:lower:]') in
        kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*.dll | advapi32.dll | user32.dll) ;;
        *) fail "$exe needs $dll, which Windows does not bring" ;;
      esac
    done
  done
  # The 1 MiB raw-heavy log against the 4 MiB one it starts: they part where
  # the smaller one ends.
  diff_status=0
  (cd "$work" && "$wine" "$unpacked/callsift-diff.exe" --stat start.calllog raw-heavy.calllog \
    >zip-diff.out 2>&1) || diff_status=$?
  linux_status=0
  (cd "$work" && "$linux/callsift-diff" --stat start.calllog raw-heavy.calllog >linux-diff.out 2>&1) ||
    linux_status=$?
  tr -d '\r' <"$work/zip-diff.out" >"$work/zip-diff.lf"
  [ "$diff_status" = "$linux_status" ] && cmp -s "$work/zip-diff.lf" "$work/linux-diff.out" ||
    fail "the zip's callsift-diff.exe compares differently (status $diff_status, Linux $linux_status)"
  # Side by side, written by -o: the same rows as Linux writes to standard
  # output, but for CR LF line ends.
  for options in -y --side-by-side=100; do
    diff_status=0
    (cd "$work" && "$wine" "$unpacked/callsift-diff.exe" $options -U 1 -o zip-sbs.out \
      start.calllog raw-heavy.calllog >/dev/null 2>&1) || diff_status=$?
    linux_status=0
    (cd "$work" && "$linux/callsift-diff" $options -U 1 start.calllog raw-heavy.calllog \
      >linux-sbs.out 2>/dev/null) || linux_status=$?
    tr -d '\r' <"$work/zip-sbs.out" >"$work/zip-sbs.lf"
    [ "$diff_status" = "$linux_status" ] && cmp -s "$work/zip-sbs.lf" "$work/linux-sbs.out" ||
      fail "the zip's callsift-diff.exe $options -o writes differently (status $diff_status, Linux $linux_status)"
  done
  # Two logs that differ in scattered records, loops among them: folded text,
  # JSON with and without folding, the other alignments and handle names, and
  # the page, whose compressed data must inflate to the Linux page's.
  "$linux/bench/bench_log_pair" mixed 1M 20 "$work/pair-old.calllog" "$work/pair-new.calllog" >/dev/null
  for options in "" --no-fold "-f json" "-f json --fold" --anchor=unique --handles=order \
    "--compare=exact -U 0"; do
    diff_status=0
    (cd "$work" && "$wine" "$unpacked/callsift-diff.exe" $options pair-old.calllog pair-new.calllog \
      >zip-pair.out 2>&1) || diff_status=$?
    linux_status=0
    (cd "$work" && "$linux/callsift-diff" $options pair-old.calllog pair-new.calllog \
      >linux-pair.out 2>&1) || linux_status=$?
    tr -d '\r' <"$work/zip-pair.out" >"$work/zip-pair.lf"
    [ "$diff_status" = "$linux_status" ] && cmp -s "$work/zip-pair.lf" "$work/linux-pair.out" ||
      fail "the zip's callsift-diff.exe $options compares the pair differently (status $diff_status, Linux $linux_status)"
  done
  # The same command line for both (the page shows its options).
  rm -f "$work/diff.html" "$work/diff-linux.html" "$work/diff-win.html"
  (cd "$work" && "$linux/callsift-diff" -f html -o diff.html pair-old.calllog pair-new.calllog;
    mv diff.html diff-linux.html) || true
  (cd "$work" && "$wine" "$unpacked/callsift-diff.exe" -f html -o diff.html pair-old.calllog \
    pair-new.calllog >/dev/null 2>&1; mv diff.html diff-win.html) || true
  if [ -s "$work/diff-linux.html" ] && [ -s "$work/diff-win.html" ]; then
    "$python" "$source_dir/tests/page/page_data.py" compare-diff "$work/diff-linux.html" \
      "$work/diff-win.html" >"$work/diff-pages.out" 2>&1 ||
      fail "callsift-diff -f html: $(cat "$work/diff-pages.out")"
  else
    fail "callsift-diff -f html -o PAGE: no page from both programs"
  fi
  manual="$unpacked/callsift-manual.txt"
  version=${zip_name#callsift-}
  grep -q "callsift ${version%-win64}" "$manual" || fail "the manual names no version ${version%-win64}"
  ! LC_ALL=C grep -q "$(printf '[\b\033]')" "$manual" || fail "the manual holds control characters"
  [ "$(LC_ALL=C grep -c "$(printf '\r')\$" "$manual")" = "$(wc -l <"$manual")" ] ||
    fail "a line of the manual does not end in CR LF"
  (cd "$work" && "$wine" "$unpacked/callsift.exe" demo.calllog >zip.out 2>&1) &&
    (cd "$work" && "$wine" "$win/callsift.exe" demo.calllog >built.out 2>&1) &&
    cmp -s "$work/zip.out" "$work/built.out" ||
    fail "the zip's callsift.exe reports the sample log differently"
fi

echo "windows-test: $compared runs compared, $failures failures, $(($(date +%s) - started)) s"
[ "$failures" = 0 ]
