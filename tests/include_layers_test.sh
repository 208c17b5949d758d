#!/bin/sh
# Checks that every #include "..." under src/ points down the layers or
# within its own directory:
#   tables <- decode <- output <- host <- cli <- driver, diff
# host/ implements the files, streams, spool and table memory that decode/
# and output/ declare, so it sits above them; the two programs, driver/ and
# diff/, stand side by side on cli/ and include nothing of each other. A
# directory missing from this list fails too, until it is given a place.
# Usage: include_layers_test.sh SOURCE_DIR
set -u
src=$1/src
[ -d "$src" ] || { echo "no directory $src"; exit 1; }

rank() {
  case $1 in
    tables) echo 0 ;;
    decode) echo 1 ;;
    output) echo 2 ;;
    host) echo 3 ;;
    cli) echo 4 ;;
    driver | diff) echo 5 ;;
    *) echo "" ;;
  esac
}

failed=0
found=$(find "$src" -type f \( -name '*.h' -o -name '*.cc' -o -name '*.def' \) | sort)
for file in $found; do
  from=${file#"$src"/}
  from_dir=${from%%/*}
  from_rank=$(rank "$from_dir")
  if [ -z "$from_rank" ]; then
    echo "$from: src/$from_dir/ has no place in the layers"
    failed=1
    continue
  fi
  # The path of each quoted include.
  for hit in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
    to_dir=${hit%%/*}
    [ "$to_dir" = "$from_dir" ] && continue
    to_rank=$(rank "$to_dir")
    if [ "$hit" = "$to_dir" ] || [ -z "$to_rank" ]; then
      echo "$from includes \"$hit\", which is in no layer"
      failed=1
    elif [ "$to_rank" -ge "$from_rank" ]; then
      echo "$from includes \"$hit\": $from_dir/ may not include $to_dir/"
      failed=1
    fi
  done
done
[ "$failed" = 0 ] && echo "every include points down the layers"
exit "$failed"
