#!/bin/sh
# Checks the relative links of README.md and doc/*.md: each must name a file
# of the tree, and a #part after it (or alone, within the page) a heading of
# that page, spelt as the hosting site spells a heading's anchor (lower case,
# punctuation left out, blanks as '-').
# Usage: doc_links_test.sh SOURCE_DIR
set -u
root=$1
failed=0

anchors() {  # the anchors of a Markdown file's headings, one a line
  sed -n 's/^#\{1,6\} \(.*\)$/\1/p' "$1" |
    tr '[:upper:]' '[:lower:]' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}

for page in "$root/README.md" "$root"/doc/*.md; do
  dir=$(dirname "$page")
  name=${page#"$root"/}
  for link in $(grep -o '](\([^)]*\))' "$page" | sed 's/^](//; s/)$//'); do
    case $link in
      http://* | https://* | mailto:*) continue ;;
    esac
    file=${link%%#*}
    part=
    case $link in *'#'*) part=${link#*#} ;; esac
    target=$page
    if [ -n "$file" ]; then
      target=$dir/$file
      if [ ! -e "$target" ]; then
        echo "$name: link to $link: no file $file"
        failed=1
        continue
      fi
    fi
    if [ -n "$part" ]; then
      if ! anchors "$target" | grep -qx -- "$part"; then
        echo "$name: link to $link: no heading with the anchor #$part"
        failed=1
      fi
    fi
  done
done
[ $failed -eq 0 ] && echo "every relative link leads somewhere"
exit $failed
