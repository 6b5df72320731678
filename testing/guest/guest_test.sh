#!/usr/bin/env bash
# One scenario group in a guest with a kernel CD-ROM drive, every run of it checked: the log
# line by line against expected/RUN.log, the exit code, the screen and the guest's kernel
# messages against expected/RUN.expect.
#
#   testing/guest/guest_test.sh GROUP ide|ahci|scsi KORVO_STATIC WORK_DIR [ACCEL_FILE]
#
# Exit 77 (a skip) when no guest can run here.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
group=$1 controller=$2 binary=$3 work=$4/$1-$2 accel_file=${5:-}
rm -rf "$work"
mkdir -p "$work/discs"

make_disc() {  # NAME TREE GENISOIMAGE-OPTION...
  local name=$1 tree=$2
  shift 2
  genisoimage -quiet -R "$@" -o "$work/discs/$name.iso" "$tree"
}
command -v genisoimage >/dev/null || { echo "skipped: genisoimage is not installed"; exit 77; }
make_disc sample "$root/sample/disc" -V KORVOSAMPLE -abstract ABSTRACT.TXT
make_disc docs "$root/sample/disc/DOCS" -V KORVODOCS
# A file of 16 MiB, so that the transfer's random bytes keep missing the cache.
mkdir -p "$work/big"
head -c 16777216 /dev/zero >"$work/big/BIG.DAT"
make_disc big "$work/big" -V KORVOBIG
rm -rf "$work/big"

case $group in
  two) discs=(--disc "$work/discs/sample.iso" --disc "$work/discs/docs.iso") ;;
  empty) discs=(--disc empty) ;;
  break) discs=(--disc "$work/discs/big.iso") ;;
  *) discs=(--disc "$work/discs/sample.iso") ;;
esac
accel=auto
[ -n "$accel_file" ] && [ -s "$accel_file" ] && accel=$(cat "$accel_file")

"$root/scripts/guest-drive.sh" --binary "$binary" "${discs[@]}" --controller "$controller" \
  --scenario "$here/scenarios/$group.sh" --out "$work/out" --accel "$accel" --timeout 240
status=$?
[ $status -eq 77 ] && exit 77
if [ $status -ne 0 ]; then
  echo "FAIL: the guest's scenario ended with $status"
  cat "$work/out/scenario.out" 2>/dev/null
  exit 1
fi

# A line of an expected log as an anchored pattern: literal but for the placeholders.
elapsed='(0|[1-9][0-9]*)s, (0|[1-9][0-9]?)ms'
average='(0|[1-9][0-9]{0,2})ms'
created='[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{1,2}:[0-9]{2}:[0-9]{2}'
pattern() {
  local p
  p=$(printf '%s' "$1" | sed -e 's/[]\[\\.*^$+?(){}|]/\\&/g')
  p=${p//@ELAPSED@/$elapsed}
  p=${p//@MS@/$average}
  p=${p//@DATE@/$created}
  printf '^%s$' "$p"
}

failures=0
fail() { echo "FAIL [$run]: $*"; failures=$((failures + 1)); }

check_log() {
  local expected=$here/expected/$run.log actual=$work/out/$run.log
  [ -f "$actual" ] || { fail "no log"; return; }
  mapfile -t want <"$expected"
  mapfile -t got <"$actual"
  local i
  for i in "${!got[@]}"; do
    [[ ${got[$i]} == *$'\r' ]] || fail "line $((i + 1)) does not end in CR LF"
    got[$i]=${got[$i]%$'\r'}
  done
  [ "$(tail -c 2 "$actual" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "the log does not end with CR LF"
  for i in "${!want[@]}"; do
    local re
    re=$(pattern "${want[$i]}")
    [[ ${got[$i]-<missing>} =~ $re ]] || fail "line $((i + 1)): '${got[$i]-<missing>}', expected '${want[$i]}'"
  done
  [ ${#got[@]} -eq ${#want[@]} ] || fail "${#got[@]} lines, expected ${#want[@]}"
}

# RUN.expect: "rc N", "screen TEXT", "no-screen TEXT", "kernel REGEX", "no-kernel REGEX",
# "kernel-below N REGEX" (fewer than N lines), "took-below MS" (RUN.took, from the scenario).
check_expect() {
  local kind arg
  while read -r kind arg; do
    case $kind in
      ''|'#'*) ;;
      rc) [ "$(cat "$work/out/$run.rc" 2>/dev/null)" = "$arg" ] ||
            fail "exit code $(cat "$work/out/$run.rc" 2>/dev/null), expected $arg" ;;
      screen) grep -qF -- "$arg" "$work/out/$run.screen" || fail "no '$arg' on the screen" ;;
      no-screen) ! grep -qF -- "$arg" "$work/out/$run.screen" || fail "'$arg' on the screen" ;;
      kernel) grep -qE -- "$arg" "$work/out/$run.kernel" || fail "the kernel did not say /$arg/" ;;
      no-kernel) ! grep -qE -- "$arg" "$work/out/$run.kernel" ||
                   fail "the kernel said: $(grep -E -- "$arg" "$work/out/$run.kernel" | head -n 3)" ;;
      kernel-below)
        local limit=${arg%% *} re=${arg#* } n
        n=$(grep -cE -- "$re" "$work/out/$run.kernel")
        [ "$n" -lt "$limit" ] || fail "the kernel said /$re/ $n times, expected fewer than $limit" ;;
      took-below) [ "$(cat "$work/out/$run.took" 2>/dev/null || echo 999999)" -lt "$arg" ] ||
                    fail "took $(cat "$work/out/$run.took" 2>/dev/null) ms, expected below $arg" ;;
      *) fail "unknown check: $kind" ;;
    esac
  done <"$here/expected/$run.expect"
}

runs=$(sed -n 's/^ *korvo_\(run\|start\) \([a-z_]*\).*/\2/p' "$here/scenarios/$group.sh")
for run in $runs; do
  [ -f "$here/expected/$run.log" ] && check_log
  check_expect
  echo "checked [$run] on $controller"
done
if [ $failures -gt 0 ]; then
  echo "$failures failure(s); the guest's output is in $work/out"
  exit 1
fi
