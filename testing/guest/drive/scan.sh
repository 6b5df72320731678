# The whole disc scanned by korvo-drive and read by dd iflag=direct bs=64k, in turn, each
# timed by the shell; a pause before each lets the drive's cap refill its burst.
. /scenario/drive_lib.sh
sleep 2
kd scan --scan --json /work/scan.json /dev/sr0
sleep 2
t1=$EPOCHREALTIME
dd if=/dev/sr0 of=/dev/null iflag=direct bs=64k 2>/out/dd.err
t2=$EPOCHREALTIME
echo "$t1 $t2" >/out/dd.time
