# korvo-drive on a disc where every read fails (sr0 with its zones, sr2 scanned), and on discs
# of 1, 32 and 224 sectors put into sr1 in turn.
. /scenario/drive_lib.sh
kd failzones --json /work/failzones.json /dev/sr0 &
kd failscan --scan --json /work/failscan.json /dev/sr2 &
small() {
  kd small$1 --json "/work/small$1.json" /dev/sr1
  kd smallscan$1 --scan --json "/work/smallscan$1.json" /dev/sr1
}
small 1
monitor "change cd1 @3@"
wait_media 1
small 32
monitor "change cd1 @4@"
wait_media 1
small 224
wait
