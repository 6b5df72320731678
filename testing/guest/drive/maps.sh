# korvo-drive's map and image (run.sh makes the discs, each sector of which says its number): sr0
# 64 MiB with 1,000 unreadable sectors in a row and five single ones, sr1 the same disc clean,
# sr2 another disc of 48 MiB, sr3 the first with 200 in a row and the same five. Maps and hashes
# go to /out, and the images, gzipped, where the host goes on from them with ddrescue. QEMU's
# count of what the drives read comes before and after each run.
. /scenario/drive_lib.sh
cdromuser=1001

# The whole damaged disc, with time to spare: a failed read of a sector costs some 70 ms here,
# and the least limit of 60 s would stop the scraping short.
stats whole
kd whole --image /work/whole.img --time-limit=300 --json /work/whole.json /dev/sr0
stats whole
cp /work/whole.img.map /out/whole.map
sha256sum /work/whole.img | cut -d' ' -f1 >/out/whole.sha
gzip -c /work/whole.img >/out/whole.img.gz

# refused NAME ARG...: korvo-drive ARG..., with the files of /work/refuse hashed before and after
# and the folders listed after. Of another disc: sr2's size differs; the map's comment named
# sr0 until a label was put in it.
mkdir /work/refuse
cp /work/whole.img.map /work/refuse/othermap.map
cp /work/whole.img /work/refuse/otherimage.img
cp /work/whole.img.map /work/refuse/otherimage.img.map
sed 's/^\(# korvo-drive disc: .*\)$/\1, label "ANOTHERDISC"/' /work/whole.img.map >/work/refuse/othername.map
grep -c ANOTHERDISC /work/refuse/othername.map >/out/othername.labelled
rm /work/whole.img
printf 'these are not the sectors of any disc\n' >/work/refuse/notmap.map
chown -R $cdromuser /work/refuse
mkdir -m 555 /work/readonly
refused() {
  _name=$1
  shift
  (cd /work/refuse && sha256sum *) >"/out/$_name.before"
  kd "$_name" "$@"
  (cd /work/refuse && sha256sum *) >"/out/$_name.after"
  ls -A /work/refuse /work/readonly >"/out/$_name.ls"
}
refused othermap --map /work/refuse/othermap.map /dev/sr2
refused otherimage --image /work/refuse/otherimage.img /dev/sr2
refused othername --map /work/refuse/othername.map /dev/sr0
refused notmap --map /work/refuse/notmap.map /dev/sr2
refused readonly --map /work/readonly/new.map /dev/sr2
rm -rf /work/refuse

# sr3 whole, unbroken, for the runs broken below.
kd unbroken --image /work/unbroken.img --json /work/unbroken.json /dev/sr3
cp /work/unbroken.img.map /out/unbroken.map
sha256sum /work/unbroken.img | cut -d' ' -f1 >/out/unbroken.sha
rm /work/unbroken.img

# until LINE FILE: until a line of FILE matches the extended pattern LINE (two minutes at most).
until_line() {
  _n=2400
  until grep -qE -- "$1" "$2" 2>/dev/null; do
    [ $_n -gt 0 ] || return 1
    usleep 50000
    _n=$((_n - 1))
  done
}

# broken NAME SIGNAL WHEN: a scan of sr3 with an image stopped by SIGNAL once a line of its
# status matches WHEN, in the foreground as on a terminal (a job this shell puts in the
# background starts with SIGINT ignored); what it left to /out (NAME.map, NAME.img.gz), then the
# same command again to its end (NAMEagain.map, NAMEagain.sha).
broken() {
  _name=$1 _signal=$2 _when=$3
  (
    until_line "$_when" "/out/$_name.txt" && kill -"$_signal" "$(pidof korvo-drive)"
  ) &
  _killer=$!
  stats "$_name"
  korvo-drive --scan --image "/work/$_name.img" --json "/work/$_name.json" /dev/sr3 >"/out/$_name.txt" 2>&1 7>&-
  echo "exit $?" >>"/out/$_name.txt"
  stats "$_name"
  # A run that ended on its own leaves nothing to stop.
  kill "$_killer" 2>/dev/null
  wait
  cp "/work/$_name.img.map" "/out/$_name.map"
  gzip -c "/work/$_name.img" >"/out/$_name.img.gz"
  stats "${_name}again"
  korvo-drive --scan --image "/work/$_name.img" --json "/work/${_name}again.json" /dev/sr3 \
    >"/out/${_name}again.txt" 2>&1 7>&-
  echo "exit $?" >>"/out/${_name}again.txt"
  stats "${_name}again"
  cp "/work/$_name.img.map" "/out/${_name}again.map"
  sha256sum "/work/$_name.img" | cut -d' ' -f1 >"/out/${_name}again.sha"
  keep "$_name"
  keep "${_name}again"
  rm -f "/work/$_name.img"
}
# One during the sweep, one while the failed run is scraped, some 9 s into it: after a save of
# the map.
broken int INT "scan 40%"
broken kill KILL "(reading again|scraping) .* 1[2-9][0-9] unreadable"

# A map that ddrescue's own tool wrote (run.sh), the first half of the clean disc read: only
# the rest is read. Then the whole of it, for the count and the time of a whole run.
cp /scenario/half.map /work/half.map
chown $cdromuser /work/half.map
stats half
kd half --map /work/half.map --json /work/half.json /dev/sr1
stats half
cp /work/half.map /out/half.map
stats clean
kd clean --map /work/clean.map --json /work/clean.json /dev/sr1
stats clean
cp /work/clean.map /out/clean.map
# An image on a file system that fills up (8 MiB of the 64), its map kept elsewhere: the run
# stops, and the map marks read no sector that is not in the image.
mkdir /work/small
mount -t tmpfs -o size=8m small /work/small
chmod 777 /work/small
kd fullimage --image /work/small/full.img --map /work/fullimage.map --json /work/fullimage.json /dev/sr1
cp /work/fullimage.map /out/fullimage.map
gzip -c /work/small/full.img >/out/fullimage.img.gz

# What is missing is for the host to say.
true
