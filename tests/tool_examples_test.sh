#!/bin/sh
# Runs the jq and Python examples of doc/guide.md ("The summary", "Using
# callsift with other tools") on the sample log and checks what they print.
# Skipped (77) when neither jq nor python3 is installed.
# Usage: tool_examples_test.sh CALLSIFT SAMPLE_LOG
set -eu
callsift=$1
log=$2
ran=0
failed=0

check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
  else
    echo "FAILED: $1"
    echo "expected:"
    printf "%s\n" "$2"
    echo "got:"
    printf "%s\n" "$3"
    failed=1
  fi
}

if command -v jq >/dev/null 2>&1; then
  ran=1
  got=$("$callsift" --format=json --strings "$log" |
    jq -r '[.call, (.. | objects | .string? // empty)] | join(" ")')
  check "jq: the strings of each call" 'NtOpenFile \Device\CdRom0
NtQueryDirectoryFile *.xbe
NtCreateFile D:\media\title.xpr
NtCreateFile U:\
NtCreateFile U:\settings.dat
NtQueryFullAttributesFile U:\backup.dat
NtDeleteFile U:\backup.dat
NtOpenFile ' "$got"

  got=$("$callsift" -f json -c "$log" |
    jq -r '.calls[] | select(.count > 2) | "\(.count) \(.call)"')
  check "jq: the calls made more than twice" '4 NtOpenFile
3 NtClose
3 NtCreateFile' "$got"
fi

if command -v python3 >/dev/null 2>&1; then
  ran=1
  got=$("$callsift" -v -f json -e NtOpenFile,NtCreateFile "$log" | python3 -c '
import json, sys
from collections import Counter

names = Counter()
for line in sys.stdin:
    record = json.loads(line)
    for arg in record["args"]:
        if arg["label"] == "DesiredAccess":
            names.update(arg["names"])
for name, count in sorted(names.items()):
    print(count, name)
')
  check "python: the access rights asked for" '2 FILE_READ_ATTRIBUTES
3 FILE_READ_DATA
4 GENERIC_READ
2 GENERIC_WRITE
7 SYNCHRONIZE' "$got"

  got=$("$callsift" -f json --strings "$log" | python3 -c '
import json, sys

for line in sys.stdin:
    record = json.loads(line)
    def strings(args):
        for arg in args:
            if "string" in arg:
                yield arg["string"].encode("latin-1")
            yield from strings(arg.get("fields", []))
    for text in strings(record["args"]):
        print(hex(record["offset"]), text)
' | head -n 2)
  check "python: strings as the log bytes" "0x118 b'\\\\Device\\\\CdRom0'
0x19a b'*.xbe'" "$got"
fi

[ "$ran" = 1 ] || { echo "neither jq nor python3 is installed"; exit 77; }
exit "$failed"
