# The benchmark boot "image" (scripts/overhead.sh image): a clean disc imaged by korvo-drive
# (--scan --image) and copied by dd iflag=direct bs=64k into a file, in turn, twice, each timed by
# the shell; a pause before each lets the drive's cap refill its burst. Each file is removed
# before the next run: the guest's memory holds one.
. /scenario/drive_lib.sh
# The image in /work, whose tmpfs holds half the memory unless told more.
mount -o remount,size=$(($(cat /sys/block/sr0/size) / 2048 + 64))m /work
for turn in 1 2; do
  sleep 2
  kd image$turn --scan --image /work/image.img --json /work/image$turn.json /dev/sr0
  cp /work/image.img.map "/out/image$turn.map" 2>/dev/null
  rm -f /work/image.img /work/image.img.map
  sleep 2
  t1=$EPOCHREALTIME
  dd if=/dev/sr0 of=/work/dd.img bs=64k iflag=direct 2>"/out/dd$turn.err"
  t2=$EPOCHREALTIME
  echo "$t1 $t2" >"/out/dd$turn.time"
  rm -f /work/dd.img
done
