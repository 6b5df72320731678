#!/usr/bin/env bash
# The rooms of the code from the ground up, and every include that runs from a lower room to a
# higher one, between two rooms of one floor, or between korvo's run and korvo-drive's core.
# Prints each such include and exits 1 when there is one; tests, test machinery and fuzz
# targets may include anything.
#   scripts/layering.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# A file's room: its top folder, and within korvo-drive's core (drive/) its wing, a folder of
# its own; drive/ itself holds the flow.
room() {
  case "$1" in
    drive/*/*) local wing=${1#drive/}; echo "drive/${wing%%/*}" ;;
    *) echo "${1%%/*}" ;;
  esac
}
# Each room may include itself and the rooms of the floors below its own. korvo-drive's record
# is the foot of its core; the command line, the reading of a drive and the findings stand
# side by side over it, the saved runs over the findings, the flow over them all.
floor() {
  case "$1" in
    base) echo 0 ;;
    platform) echo 10 ;;
    console) echo 20 ;;
    state | drive/record) echo 30 ;;
    drive/command_line | drive/reading | drive/findings) echo 31 ;;
    drive/saved_runs) echo 32 ;;
    drive) echo 33 ;;
    log) echo 40 ;;
    detect) echo 50 ;;
    survey) echo 60 ;;
    bench) echo 70 ;;
    run) echo 80 ;;
    programs) echo 90 ;;
    *) echo "" ;;
  esac
}
# korvo's run and korvo-drive's core stand side by side: neither includes the other.
korvo_run=" state log detect survey bench run "
found=0
while IFS= read -r file; do
  case "$file" in *_test.cpp) continue ;; esac
  mine=$(room "$file")
  here=$(floor "$mine")
  [ -n "$here" ] || continue
  while IFS= read -r target; do
    theirs=$(room "$target")
    there=$(floor "$theirs")
    [ -n "$there" ] || continue
    bad=
    if [ "$there" -gt "$here" ]; then
      bad=up
    elif [ "$there" -eq "$here" ] && [ "$theirs" != "$mine" ]; then
      bad=beside
    fi
    if [[ $mine == drive* && $korvo_run == *" $theirs "* ]]; then bad=across; fi
    if [[ $theirs == drive* && $korvo_run == *" $mine "* ]]; then bad=across; fi
    if [ -n "$bad" ]; then
      echo "$file includes $target ($bad)"
      found=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files '*.h' '*.cpp')
[ "$found" -eq 0 ] && echo "every include runs down"
exit "$found"
