# Helpers of korvo-drive's guest scenarios, sourced after testing/guest/lib.sh.
. /scenario/settings.sh

# kd NAME ARG...: korvo-drive ARG... as a member of cdrom, in /work, bounded by KD_LIMIT
# seconds (600 by default); its screen and exit code go to /out/NAME.txt, when it started and
# ended ($EPOCHREALTIME) to /out/NAME.time, and the document it left in /work/NAME.json, if
# any, to /out/NAME.json.
kd() {
  _name=$1
  shift
  _t1=$EPOCHREALTIME
  run_as cdromuser timeout "${KD_LIMIT:-600}" korvo-drive "$@" >"/out/$_name.txt" 2>&1 7>&-
  echo "exit $?" >>"/out/$_name.txt"
  echo "$_t1 $EPOCHREALTIME" >"/out/$_name.time"
  keep "$_name"
}

# keep NAME: /work/NAME.json, when there is one, to /out, with its size (0 for an empty file).
keep() {
  [ -e "/work/$1.json" ] || return 0
  cp "/work/$1.json" "/out/$1.json"
  wc -c <"/work/$1.json" >"/out/$1.size"
}

# wait_media N: until /dev/srN holds a disc again after a change from the monitor.
wait_media() {
  _i=0
  until dd if="/dev/sr$1" of=/dev/null bs=2048 count=1 2>/dev/null || [ $_i -gt 100 ]; do
    usleep 100000
    _i=$((_i + 1))
  done
}

# stats NAME: QEMU's own count of what its drives have read, asked of the monitor and left in
# its log (monitor.log); NAME, in /out/stats.order, says whose count it is, so that check.py
# holds each run to what it truly read (a count before it, one after).
stats() {
  echo "$1" >>/out/stats.order
  monitor "info blockstats"
}
