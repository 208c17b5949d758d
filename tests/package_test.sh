#!/bin/sh
# Builds the Debian package from the build tree into a temporary folder,
# unpacks it, and checks that what a user would install works: the packaged
# binary reports the sample log exactly as the build's own binary does, and
# the packaged manual page renders without a warning.
#   package_test.sh BUILD_DIR CALLSIFT SAMPLE_LOG VERSION
set -eu
build=$1
built_exe=$2
sample=$3
version=$4

for tool in cpack dpkg dpkg-deb dpkg-shlibdeps file groff man gzip ldd; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (tools/setup-test-machine installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# The package goes to the temporary folder, never into the build tree.
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack could not build the package"
fi
deb="$work/out/callsift_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$work/out")"

dpkg-deb -f "$deb" Package Version Section Depends Description >"$work/control"
grep -qx "Package: callsift" "$work/control" || fail "package name: $(cat "$work/control")"
grep -qx "Version: $version" "$work/control" || fail "package version: $(cat "$work/control")"
grep -Eq '^Section: (utils|devel)$' "$work/control" || fail "section: $(cat "$work/control")"
grep -q '^ .*call log' "$work/control" || fail "no long description: $(cat "$work/control")"
# A dynamically linked build depends on the libraries it links, those of
# compressed logs among them; a statically linked one on none.
if ldd "$built_exe" | grep -q 'libc\.so'; then
  grep -Eq '^Depends: .*libc6' "$work/control" || fail "no library dependencies: $(cat "$work/control")"
  for pair in libz.so:zlib1g libzstd.so:libzstd1; do
    if ldd "$built_exe" | grep -q "${pair%%:*}"; then
      grep -Eq "^Depends: .*${pair#*:}" "$work/control" || fail "no ${pair#*:} dependency: $(cat "$work/control")"
    fi
  done
else
  ! grep -q '^Depends:' "$work/control" || fail "a static build with dependencies: $(cat "$work/control")"
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
exe="$root/usr/bin/callsift"
[ -x "$exe" ] || fail "the package holds no usr/bin/callsift"

"$exe" "$sample" >"$work/packaged.txt" 2>"$work/packaged.err" || fail "the packaged binary failed"
"$built_exe" "$sample" >"$work/built.txt" || fail "the built binary failed"
[ -s "$work/built.txt" ] || fail "the sample log gave an empty report"
cmp "$work/built.txt" "$work/packaged.txt" || fail "the packaged binary reports the sample differently"
[ ! -s "$work/packaged.err" ] || fail "the packaged binary wrote: $(cat "$work/packaged.err")"

page="$root/usr/share/man/man1/callsift.1.gz"
[ -f "$page" ] || fail "the package holds no usr/share/man/man1/callsift.1.gz"
gzip -dc "$page" >"$work/callsift.1"
groff -man -ww -z "$work/callsift.1" 2>"$work/groff.err" || fail "groff failed on the page"
[ ! -s "$work/groff.err" ] || fail "groff warns: $(cat "$work/groff.err")"
LC_ALL=C MANWIDTH=80 man -l "$page" >"$work/page.txt" 2>"$work/man.err" || fail "man -l failed"
[ ! -s "$work/man.err" ] || fail "man -l warns: $(cat "$work/man.err")"
grep -q '^NAME' "$work/page.txt" || fail "the rendered page has no NAME section"
grep -q "callsift $version" "$work/page.txt" || fail "the rendered page does not carry version $version"

diff_exe="$root/usr/bin/callsift-diff"
[ -x "$diff_exe" ] || fail "the package holds no usr/bin/callsift-diff"
"$diff_exe" --version >"$work/diff-version.txt" || fail "the packaged callsift-diff failed"
grep -qx "callsift-diff $version" "$work/diff-version.txt" ||
  fail "callsift-diff --version: $(cat "$work/diff-version.txt")"
status=0
"$diff_exe" "$sample" "$sample" >"$work/diff.txt" 2>&1 || status=$?
[ "$status" = 0 ] && [ ! -s "$work/diff.txt" ] ||
  fail "callsift-diff on the sample and itself: status $status, $(cat "$work/diff.txt")"
diff_page="$root/usr/share/man/man1/callsift-diff.1.gz"
[ -f "$diff_page" ] || fail "the package holds no usr/share/man/man1/callsift-diff.1.gz"
gzip -dc "$diff_page" >"$work/callsift-diff.1"
groff -man -ww -z "$work/callsift-diff.1" 2>"$work/groff.err" || fail "groff failed on callsift-diff.1"
[ ! -s "$work/groff.err" ] || fail "groff warns on callsift-diff.1: $(cat "$work/groff.err")"

echo "ok: $(basename "$deb") installs a working callsift and callsift-diff and their manual pages"
