#!/usr/bin/env bash
# korvo-drive on kernel CD-ROM drives in a QEMU guest, checked on the host.
#   testing/guest/drive/run.sh KORVO_DRIVE_STATIC OUT_DIR
# Exit 0 when every check passes, 77 when the guest cannot run here, else 1.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
binary=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
# 1 GiB, so that QEMU calls it a DVD; sparse, so that it costs nothing.
truncate -s 1G "$out/disc.img"
# The peers that say what the drives are, for check.py to hold korvo-drive's identity to.
peers=()
for p in sg_inq sg_vpd sg_modes sg_get_config wodim cd-info; do
  path=$(command -v "$p") || { echo "skipped: no $p (install sg3-utils wodim libcdio-utils)" >&2; exit 77; }
  peers+=(--peer "$path")
done
status=0
# 16 MiB a second: a steady drive like a real one (12x DVD), far below what the emulation can do.
"$root/scripts/guest-drive.sh" --binary "$binary" --disc "$out/disc.img" --disc empty "${peers[@]}" \
  --file "$here/peers.sh" --serial KORVO-SN --throttle 16777216 --accel tcg --timeout 240 \
  --scenario "$here/scenario.sh" --out "$out/guest" || status=$?
[ "$status" -eq 0 ] &&
  "$root/scripts/guest-drive.sh" --binary "$binary" --disc "$out/disc.img" --faults "$here/faults.conf" \
    --throttle 16777216 --accel tcg --timeout 120 --scenario "$here/unreadable.sh" --out "$out/faults" || status=$?
[ "$status" -eq 0 ] &&
  "$root/scripts/guest-drive.sh" --binary "$binary" --disc "$out/disc.img" --disc "$out/disc.img" "${peers[@]}" \
    --file "$here/peers.sh" --serial KORVO-SN --controller scsi --throttle 16777216 --accel tcg --timeout 120 \
    --scenario "$here/unplugged.sh" --out "$out/unplugged" || status=$?
rm -f "$out/disc.img"
[ "$status" -eq 77 ] && exit 77
if [ "$status" -ne 0 ]; then
  echo "a guest scenario failed ($status); its output:" >&2
  cat "$out"/*/scenario.out >&2 2>/dev/null || true
  exit 1
fi
exec python3 "$here/check.py" "$out" "$here/expected"
