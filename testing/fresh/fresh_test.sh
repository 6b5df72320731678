#!/usr/bin/env bash
# The commands a new user runs first, on a new machine (testing/fresh/new-machine.sh: a minimal
# Debian root, the commit under test cloned into it), each installing what it needs itself:
# scripts/run.sh shows the sample disc's log, scripts/test.sh --quick passes, scripts/run-dos.sh
# shows KORVO.EXE's log, scripts/overhead.sh benchmarks builds and measures once.
#   testing/fresh/fresh_test.sh WORK_DIR
# Exit 77 (a skip, with the reason) where no new machine can be made here.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != --inside ]; then
  [ $# -eq 1 ] || { echo "usage: $0 WORK_DIR" >&2; exit 2; }
  work=$1
  rm -rf --one-file-system "$work"
  mkdir -p "$work"
  # The last CORES of the cores it may use (4, as ctest counts it), so that its builds leave
  # the cores of the tests beside it alone.
  cpus=()
  IFS=, read -ra spans <<<"$(taskset -pc $$ | sed 's/.*: //')"
  for span in "${spans[@]}"; do
    for ((c = ${span%-*}; c <= ${span#*-}; c++)); do cpus+=("$c"); done
  done
  cores=${KORVO_FRESH_CORES:-4}
  [ "${#cpus[@]}" -gt "$cores" ] && cpus=("${cpus[@]: -$cores}")
  SECONDS=0
  taskset -c "$(IFS=,; echo "${cpus[*]}")" \
    "$here/new-machine.sh" --work "$work" --timeout 900 "testing/fresh/fresh_test.sh --inside" 2>&1 |
    tee "$work/fresh.out"
  status=${PIPESTATUS[0]}
  echo "== fresh test: $SECONDS s, exit $status"
  exit "$status"
fi

# --- on the new machine, in the clone
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Runs a documented command as it stands, its output kept in /tmp/NAME.out and shown at its end.
step() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "== $*"
  "$@" >"/tmp/$name.out" 2>&1 || status=$?
  echo "   exit $status after $((SECONDS - start)) s"
  [ "$status" -eq 0 ] || { tail -n 40 "/tmp/$name.out"; fail "$* ended with $status"; }
  return "$status"
}
shows() {  # NAME PATTERN WHAT
  grep -qE "$2" "/tmp/$1.out" || { tail -n 20 "/tmp/$1.out"; fail "$3"; }
}

if step run scripts/run.sh; then
  shows run 'The sample disc is mounted at' "run.sh did not mount the sample disc"
  shows run '^The log is /.*/korvo[0-9]{3}\.txt:$' "run.sh showed no log"
  shows run 'Found file suitable for benchmarking: D:.DATA.SAMPLES\.DAT' "the log does not show the sample disc walked"
fi
if step quick scripts/test.sh --quick; then
  shows quick '^tests: [1-9][0-9]* passed, 0 failed$' "test.sh --quick gave no count of passed tests"
fi
if step dos scripts/run-dos.sh; then
  shows dos '^The log is /.*/KORVO[0-9]{3}\.TXT:$' "run-dos.sh showed no log"
fi
if step overhead scripts/overhead.sh benchmarks 1; then
  shows overhead '^pair/phase ' "overhead.sh measured no phase"
  shows overhead '^fuse/phase ' "overhead.sh measured nothing through fuseiso"
fi
[ "$failures" -eq 0 ] && echo "every command held on the new machine"
exit $((failures > 0))
