# korvo-drive in the guest. sr0 holds a disc whose reads the host caps at a steady rate; sr1 is
# empty. Each run's screen and exit code go to /out/NAME.txt, its JSON document to NAME.json.
zone_mib=24

# One drive, tested by a member of the cdrom group: identity, 16 zones, access times.
run_as cdromuser korvo-drive --zone-size $zone_mib --json /work/one.json /dev/sr0 >/out/one.txt 2>&1
echo "exit $?" >>/out/one.txt
cp /work/one.json /out/one.json

# The same spans read by dd, timed by the shell ($EPOCHREALTIME: busybox date has no %N).
# Like korvo-drive's lead, the 2 MiB before each span is read first, untimed: a drive left idle
# would otherwise hand the first part of the span over from what it holds.
sectors=$(grep '"sectors":' /out/one.json | sed -n 2p | tr -dc 0-9)
# The zones' first sectors: those before the burst's.
for first in $(sed '/"burst":/q' /out/one.json | grep '"first_sector":' | tr -dc '0-9\n'); do
  dd if=/dev/sr0 of=/dev/null iflag=direct bs=64k skip=$((first / 32 - 32)) count=32 2>/dev/null
  t1=$EPOCHREALTIME
  dd if=/dev/sr0 of=/dev/null iflag=direct bs=64k skip=$((first / 32)) count=$((sectors / 32)) 2>/dev/null
  t2=$EPOCHREALTIME
  echo "$first $sectors $t1 $t2" >>/out/dd.txt
done
# What a dd costs that reads nothing, for the record.
t1=$EPOCHREALTIME
dd if=/dev/sr0 of=/dev/null iflag=direct bs=64k count=0 2>/dev/null
t2=$EPOCHREALTIME
echo "start $t1 $t2" >>/out/dd.txt

# Every drive the kernel knows, sr1 without a disc: the report alone on standard output, the
# status lines on standard error.
korvo-drive --zone-size 4 --json /work/two.json >/out/two.txt 2>/out/two-err.txt
echo "exit $?" >>/out/two.txt
cp /work/two.json /out/two.json

# What the peers say of both drives, for the identity in two.json.
. /scenario/peers.sh
run_peers /dev/sr0 /dev/sr1

# A user outside the cdrom group: sysfs only, and a diagnostic on what is missing, on standard
# error with the status lines.
run_as player korvo-drive --json /work/player.json >/out/player.txt 2>/out/player-err.txt
echo "exit $?" >>/out/player.txt
cp /work/player.json /out/player.json

# The JSON to standard output, the screen to standard error.
run_as cdromuser korvo-drive --json /dev/sr1 >/out/stdout.json 2>/out/stdout.txt
echo "exit $?" >>/out/stdout.txt

# The tray opened from the monitor while the second zone is read (a zone takes 1.5 s).
korvo-drive --zone-size $zone_mib --json /work/eject.json /dev/sr0 >/out/eject.txt 2>&1 &
pid=$!
wait_for "first access" /out/eject.txt 60
sleep 2
monitor "eject -f cd0"
wait $pid
echo "exit $?" >>/out/eject.txt
cp /work/eject.json /out/eject.json
