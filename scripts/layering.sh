#!/usr/bin/env bash
# The rooms of the code from the ground up, and every include that runs from a lower room to a
# higher one (or sideways between korvo's run and korvo-drive's core). Prints each such include
# and exits 1 when there is one; tests, test machinery and fuzz targets may include anything.
#   scripts/layering.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# Each room may include the rooms before it on its line's left, and itself.
floor() {
  case "$1" in
    base) echo 0 ;;
    platform) echo 1 ;;
    console) echo 2 ;;
    state | drive) echo 3 ;;
    log) echo 4 ;;
    detect) echo 5 ;;
    survey) echo 6 ;;
    bench) echo 7 ;;
    run) echo 8 ;;
    programs) echo 9 ;;
    *) echo "" ;;
  esac
}
# korvo's run and korvo-drive's core stand side by side: neither includes the other.
korvo_run="state log detect survey bench run"
found=0
while IFS= read -r file; do
  case "$file" in *_test.cpp) continue ;; esac
  room=${file%%/*}
  mine=$(floor "$room")
  [ -n "$mine" ] || continue
  while IFS= read -r target; do
    other=${target%%/*}
    theirs=$(floor "$other")
    [ -n "$theirs" ] || continue
    bad=
    [ "$theirs" -gt "$mine" ] && bad=up
    if [ "$room" = drive ] && [[ " $korvo_run " == *" $other "* ]]; then bad=across; fi
    if [ "$other" = drive ] && [[ " $korvo_run " == *" $room "* ]]; then bad=across; fi
    if [ -n "$bad" ]; then
      echo "$file includes $target ($bad)"
      found=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files '*.h' '*.cpp')
[ "$found" -eq 0 ] && echo "every include runs down"
exit "$found"
