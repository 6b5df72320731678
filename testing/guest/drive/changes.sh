# korvo-drive on sr0, a 128 MiB disc, whose disc the monitor changes (QEMU's "change") while it
# is read: to a smaller disc (@1@) and to the same one again (@0@), during the scan and during
# the zones. QEMU's count of what the drive read comes before and after each run.
. /scenario/drive_lib.sh
# changed WHEN NAME IMAGE ARG...: the disc changed to IMAGE once the run's status says WHEN;
# then the first disc back for the next run.
changed() {
  _when=$1 _run=$2 _image=$3
  shift 3
  stats "$_run"
  kd "$_run" "$@" --json "/work/$_run.json" /dev/sr0 &
  wait_for "$_when" "/out/$_run.txt" 60
  monitor "change cd0 $_image"
  wait
  stats "$_run"
  monitor "change cd0 @0@"
  wait_media 0
}
changed "scan 30%" scansmaller @1@ --scan
changed "scan 30%" scansame @0@ --scan
changed "speed across the disc 30%" zonessmaller @1@
changed "speed across the disc 30%" zonessame @0@
