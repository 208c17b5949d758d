#!/bin/sh
# Keeps the options of each program's --help (written from its option
# table) and of its manual page's OPTIONS section in step: every long
# option listed by one is listed by the other.
# Usage: option_lists_test.sh CALLSIFT CALLSIFT_DIFF SOURCE_DIR
set -u
callsift=$1
callsift_diff=$2
source_dir=$3
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
failed=0

check() {
  program=$1
  page=$2
  # The help's option lines: "  -x, --name..." or "      --name...".
  "$program" --help | grep -e '^  -[A-Za-z0-9], --' -e '^      --' |
    grep -o -e '--[a-z][a-z0-9-]*' | sort -u >"$tmp/help"
  # The first line of each item of the page's OPTIONS section.
  awk '/^\.SH OPTIONS/ { in_options = 1; next }
       /^\.SH/ { in_options = 0 }
       in_options && previous == ".TP" { print }
       { previous = $0 }' "$page" |
    sed 's/\\-/-/g' | grep -o -e '--[a-z][a-z0-9-]*' | sort -u >"$tmp/page"
  if [ ! -s "$tmp/help" ] || [ ! -s "$tmp/page" ]; then
    echo "FAILED: no options read from $program --help or $page"
    failed=1
    return
  fi
  if ! diff "$tmp/help" "$tmp/page" >"$tmp/diff"; then
    echo "FAILED: $program --help (<) and $page (>) list different options:"
    grep '^[<>]' "$tmp/diff"
    failed=1
  fi
}

check "$callsift" "$source_dir/doc/callsift.1.in"
check "$callsift_diff" "$source_dir/doc/callsift-diff.1.in"
[ "$failed" = 0 ] && echo "the help and the manual pages list the same options"
exit "$failed"
