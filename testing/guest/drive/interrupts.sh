# korvo-drive ended by SIGINT, SIGTERM and SIGHUP during its zones, each run followed by the same
# command again; then documents that cannot be written: a read-only folder, a folder that is
# full, /dev/full, and the report to a full standard output; then the smaller points of the
# command line.
. /scenario/drive_lib.sh
for sig in INT TERM HUP; do
  # In the foreground, as on a terminal: a job this shell puts in the background starts with
  # SIGINT ignored, which the program keeps so. The signal comes a second into the zones, which
  # take two at this cap.
  (
    wait_for "first access" /out/sig$sig.txt 60
    sleep 1
    kill -$sig $(pidof korvo-drive)
  ) &
  korvo-drive --json /work/sig$sig.json /dev/sr0 >/out/sig$sig.txt 2>&1 7>&-
  echo "exit $?" >>/out/sig$sig.txt
  wait
  keep sig$sig
  ls /work >/out/sig$sig.ls
  # The same command again, to its end.
  korvo-drive --json /work/sig$sig.json /dev/sr0 >/out/sig${sig}again.txt 2>&1 7>&-
  echo "exit $?" >>/out/sig${sig}again.txt
  ls /work >/out/sig${sig}again.ls
  for f in /work/sig$sig*.json; do cp "$f" /out/; done
done

mkdir /work/readonly
chmod 555 /work/readonly
kd readonly --json /work/readonly/r.json /dev/sr0
ls -A /work/readonly >/out/readonly.ls

# A folder with no room left: a small file system filled up.
mkdir /work/full
mount -t tmpfs -o size=64k full /work/full
dd if=/dev/zero of=/work/full/filler bs=4k 2>/dev/null
chmod 777 /work/full
kd full --json /work/full/r.json /dev/sr0
ls -A /work/full >/out/full.ls
kd fullagain --json /work/full/r.json /dev/sr0
ls -A /work/full >/out/fullagain.ls

kd devfull --json /dev/full /dev/sr0
run_as cdromuser korvo-drive /dev/sr0 >/dev/full 2>/out/stdoutfull.err 7>&-
echo "exit $?" >/out/stdoutfull.txt

kd equals --zone-size=4 --random-start=3 --json=/work/equals.json /dev/sr0
kd empty --json /work/empty.json ''
kd twice --json /work/twice.json /dev/sr0 /dev/sr0
