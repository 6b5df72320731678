#!/usr/bin/env bash
# korvo-drive on kernel CD-ROM drives in a QEMU guest, one boot of it, checked on the host.
#   testing/guest/drive/run.sh KORVO_DRIVE_STATIC OUT_DIR BOOT [ide|scsi]
# BOOT is one of:
#   main        sr0 a 1 GiB disc capped at 16 MiB/s, sr1 empty: identity, zones against dd, the
#               drives without a disc or without access, the JSON to standard output, the tray
#               opened during the zones (scenario.sh)
#   unplugged   two SCSI drives, sr0 unplugged during its zones (unplugged.sh)
#   faults      four 256 MiB discs through blkdebug: clean; sectors 0, 16 and the last three
#               unreadable; 1,000 in a row in a zone; 1,000 in a row between zones (faults.sh)
#   failing     a disc where every read fails, twice; discs of 1, 32 and 224 sectors (failing.sh)
#   interrupts  SIGINT, SIGTERM, SIGHUP and the runs after them; documents that cannot be
#               written; the command line's smaller points (interrupts.sh)
#   scan        the whole disc scanned and read by dd, at 7.2 MB/s (scan.sh); the disc holds
#               KORVO_SCAN_MIB MiB (128 by default)
#   changes     a 128 MiB disc changed while it is read, to a smaller one and to itself, during
#               the scan and the zones (changes.sh)
#   endings     a 128 MiB disc: the time limit on a scan and on zones, a hang-up at a tenth, a
#               termination during the burst (endings.sh)
#   scattered   a 192 MiB disc with 39 unreadable sectors 2,500 apart, the same clean, and a
#               128 MiB one, scanned, read again and compared (scattered.sh)
#   maps        a 64 MiB disc with 1,005 unreadable sectors, the same clean, another of 48 MiB, the
#               first with 205 unreadable, each sector saying its number: the map and the image,
#               whole, refused, interrupted, killed, resumed, and from a map of ddrescue's
#               (maps.sh); then ddrescue on the host going on from them
# and two benchmark boots, not tests (scripts/overhead.sh), on a disc of KORVO_BENCH_MIB MiB (650
# by default) at 7.2 MB/s:
#   image       clean, imaged by korvo-drive --scan --image and copied by dd, twice (image_speed.sh)
#   damaged     1,000 unreadable sectors in a row from 150000, scanned (damaged.sh)
# Exit 0 when every check passes, 77 when the guest cannot run here, else 1. With
# KORVO_DRIVE_NO_CHECK=1 the guest's output is left in OUT_DIR unchecked; KORVO_DRIVE_LIMIT
# bounds each korvo-drive run in the guest (seconds, 600 by default).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
binary=$1 out=$2 boot=$3 controller=${4:-ide}
rm -rf "$out"
mkdir -p "$out"
mib=1048576

# rules FILE LBA...: blkdebug rules that fail every read of each 2048-byte sector LBA (the
# rules count 512-byte sectors); "all" for a rule without a sector, which fails every read.
rules() {
  local file=$1 lba
  shift
  : >"$file"
  for lba in "$@"; do
    printf '[inject-error]\nevent = "read_aio"\nerrno = "5"\nonce = "off"\n' >>"$file"
    [ "$lba" = all ] || printf 'sector = "%d"\n' $((lba * 4)) >>"$file"
  done
}

# What bounds each run in the guest (drive_lib.sh's kd).
printf 'KD_LIMIT=%s\n' "${KORVO_DRIVE_LIMIT:-600}" >"$out/settings.sh"

guest() {  # TIMEOUT THROTTLE SCENARIO ARG...
  local timeout=$1 throttle=$2 scenario=$3
  shift 3
  "$root/scripts/guest-drive.sh" --binary "$binary" --controller "$controller" --throttle "$throttle" \
    --accel tcg --timeout "$timeout" --scenario "$here/$scenario" --file "$here/drive_lib.sh" \
    --file "$out/settings.sh" \
    --out "$out/guest" "$@"
}

# The peers that say what the drives are, for check.py to hold korvo-drive's identity to, in
# the boots that show the drives whole.
peers=()
if [ "$boot" = main ] || [ "$boot" = unplugged ]; then
  for p in sg_inq sg_vpd sg_modes sg_get_config wodim cd-info; do
    path=$(command -v "$p") || { echo "skipped: no $p (scripts/install-deps.sh guests)" >&2; exit 77; }
    peers+=(--peer "$path")
  done
  peers+=(--file "$here/peers.sh" --serial KORVO-SN)
fi

status=0
case $boot in
  main)
    # 1 GiB, so that QEMU calls it a DVD; sparse, so that it costs nothing. 16 MiB a second: a
    # steady drive like a real one (12x DVD), far below what the emulation can do.
    truncate -s 1G "$out/disc.img"
    guest 240 $((16 * mib)) scenario.sh --disc "$out/disc.img" --disc empty "${peers[@]}" || status=$?
    ;;
  unplugged)
    truncate -s 1G "$out/disc.img"
    controller=scsi
    guest 120 $((16 * mib)) unplugged.sh --disc "$out/disc.img" --disc "$out/disc.img" "${peers[@]}" || status=$?
    ;;
  faults)
    # 256 MiB: 131072 sectors. With 8 MiB zones, zone 2 times 9472 to 12543, and zones 3 and 4
    # leave 21024 to 25375 unread.
    truncate -s 256M "$out/disc.img"
    rules "$out/edges.conf" 0 16 131069 131070 131071
    rules "$out/inside.conf" $(seq 10000 10999)
    rules "$out/between.conf" $(seq 22000 22999)
    guest 300 $((16 * mib)) faults.sh --disc "$out/disc.img" --disc "$out/disc.img" --faults "$out/edges.conf" \
      --disc "$out/disc.img" --faults "$out/inside.conf" --disc "$out/disc.img" --faults "$out/between.conf" ||
      status=$?
    ;;
  failing)
    truncate -s 256M "$out/disc.img"
    rules "$out/all.conf" all
    for n in 1 32 224; do truncate -s $((n * 2048)) "$out/small$n.img"; done
    guest 300 7200000 failing.sh --disc "$out/disc.img" --faults "$out/all.conf" --disc "$out/small1.img" \
      --disc "$out/disc.img" --faults "$out/all.conf" --image "$out/small32.img" --image "$out/small224.img" ||
      status=$?
    ;;
  interrupts)
    truncate -s 1G "$out/disc.img"
    guest 300 $((64 * mib)) interrupts.sh --disc "$out/disc.img" || status=$?
    ;;
  scan)
    truncate -s $((${KORVO_SCAN_MIB:-128} * mib)) "$out/disc.img"
    guest $((120 + ${KORVO_SCAN_MIB:-128})) 7200000 scan.sh --disc "$out/disc.img" || status=$?
    ;;
  changes)
    truncate -s 128M "$out/disc.img"
    truncate -s 48M "$out/smaller.img"
    guest 180 $((16 * mib)) changes.sh --disc "$out/disc.img" --image "$out/smaller.img" || status=$?
    ;;
  endings)
    truncate -s 128M "$out/disc.img"
    guest 180 $((16 * mib)) endings.sh --disc "$out/disc.img" || status=$?
    ;;
  scattered)
    # 192 MiB: 98304 sectors; a bad one every 2,500 from 2,500 on.
    truncate -s 192M "$out/disc.img"
    truncate -s 128M "$out/other.img"
    rules "$out/scattered.conf" $(seq 2500 2500 98303)
    guest 240 $((16 * mib)) scattered.sh --disc "$out/disc.img" --faults "$out/scattered.conf" \
      --disc "$out/disc.img" --disc "$out/other.img" || status=$?
    ;;
  maps)
    command -v ddrescue >/dev/null && command -v ddrescuelog >/dev/null ||
      { echo "skipped: no ddrescue (scripts/install-deps.sh maps)" >&2; exit 77; }
    # 32768 sectors: 10000 to 10999 unreadable, and 16, 5000, 20000, 25001 and the last; on sr3
    # 10000 to 10199 and the same five, so that the runs broken and resumed there scrape less.
    python3 "$here/disc_maps.py" disc "$out/disc.img" 32768 A
    python3 "$here/disc_maps.py" disc "$out/other.img" 24576 C
    python3 "$here/disc_maps.py" half "$out/half.map" 32768
    rules "$out/damaged.conf" 16 5000 $(seq 10000 10999) 20000 25001 32767
    rules "$out/fewer.conf" 16 5000 $(seq 10000 10199) 20000 25001 32767
    guest 400 7200000 maps.sh --disc "$out/disc.img" --faults "$out/damaged.conf" --disc "$out/disc.img" \
      --disc "$out/other.img" --disc "$out/disc.img" --faults "$out/fewer.conf" --file "$out/half.map" \
      --memory 512 || status=$?
    ;;
  image)
    # The guest's memory holds the image in its /work.
    truncate -s $((${KORVO_BENCH_MIB:-650} * mib)) "$out/disc.img"
    guest 1200 7200000 image_speed.sh --disc "$out/disc.img" --memory $((${KORVO_BENCH_MIB:-650} + 512)) || status=$?
    ;;
  damaged)
    truncate -s $((${KORVO_BENCH_MIB:-650} * mib)) "$out/disc.img"
    rules "$out/run.conf" $(seq 150000 150999)
    guest 1200 7200000 damaged.sh --disc "$out/disc.img" --faults "$out/run.conf" || status=$?
    ;;
  *) echo "run.sh: no such boot: $boot" >&2; exit 2 ;;
esac
rm -f "$out"/*.img
[ "$status" -eq 77 ] && exit 77
if [ "$status" -ne 0 ]; then
  echo "the guest scenario failed ($status); its output:" >&2
  cat "$out/guest/scenario.out" >&2 2>/dev/null || true
  exit 1
fi
[ "${KORVO_DRIVE_NO_CHECK:-}" = 1 ] && exit 0
exec python3 "$here/check.py" "$out/guest" "$here/expected" "$boot" "$controller"
