# korvo-drive on four drives with a 256 MiB disc each (run.sh makes the blkdebug rules): sr0
# clean; sr1 with sectors 0, 16 and the last three unreadable; sr2 with 1,000 in a row in zone
# 2's timed span; sr3 with 1,000 in a row between zones 3 and 4. Each is tested with its zones,
# then scanned whole.
. /scenario/drive_lib.sh
both() {
  kd zones$1 --json "/work/zones$1.json" "/dev/sr$1"
  kd scan$1 --scan --json "/work/scan$1.json" "/dev/sr$1"
}
# IDE puts sr0 and sr1 on one channel and sr2 and sr3 on the other, and a channel does one
# command at a time: so two drives at once, one on each channel.
both 0 &
both 2 &
wait
both 1 &
both 3 &
wait
