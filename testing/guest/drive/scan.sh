# The whole disc scanned by korvo-drive and read by dd iflag=direct bs=64k, in turn, each
# timed by the shell; a pause before each lets the drive's cap refill its burst.
. /scenario/drive_lib.sh
sleep 2
kd scan --scan --json /work/scan.json --svg /work/scan.svg /dev/sr0
[ -e /work/scan.svg ] && cp /work/scan.svg /out/scan.svg
# The saved run read again, without the drive: its report, the run against itself, and files
# that are no document of this version's.
kd report --report /work/scan.json --svg /work/again.svg
[ -e /work/again.svg ] && cp /work/again.svg /out/again.svg
kd compare --compare /work/scan.json /work/scan.json --svg /work/both.svg
[ -e /work/both.svg ] && cp /work/both.svg /out/both.svg
head -c 3000 /work/scan.json >/work/cut.json
kd cut --report /work/cut.json
echo '{"program": "another", "drives": []}' >/work/foreign.json
kd foreign --report /work/foreign.json
sleep 2
t1=$EPOCHREALTIME
dd if=/dev/sr0 of=/dev/null iflag=direct bs=64k 2>/out/dd.err
t2=$EPOCHREALTIME
echo "$t1 $t2" >/out/dd.time
