# korvo-drive on sr0, a 128 MiB disc, ended early: by its time limit in a scan and in the zones,
# by a hang-up at the scan's first tenth, by a termination during the burst. QEMU's count of
# what the drive read comes before and after each run.
. /scenario/drive_lib.sh
for run in limitscan limitzones; do
  stats $run
  [ $run = limitscan ] && mode=--scan || mode=
  kd $run $mode --time-limit=1 --json /work/$run.json /dev/sr0
  stats $run
done

stats hupscan
kd hupscan --scan --json /work/hupscan.json /dev/sr0 &
wait_for "scan 10%" /out/hupscan.txt 60
kill -HUP $(pidof korvo-drive)
wait
stats hupscan

# Once the zones are read the drive is slowed to 50 reads and 128 kB a second: the access
# times take some three seconds and each read of the burst half of one, so that the
# termination, sent a second after the access times are shown, comes during the burst, after
# two reads of the eight it needs at least.
stats termburst
kd termburst --json /work/termburst.json /dev/sr0 &
wait_for " zones, " /out/termburst.txt 60
monitor "block_set_io_throttle cd0 0 131072 0 0 50 0"
wait_for ": random " /out/termburst.txt 60
sleep 1
kill -TERM $(pidof korvo-drive)
wait
stats termburst
monitor "block_set_io_throttle cd0 0 16777216 0 0 0 0"
