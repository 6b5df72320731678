#!/usr/bin/env bash
# The full-surface scan against dd: builds korvo-drive statically and, in a QEMU guest whose
# IDE drive the host caps at 7.2 MB/s, scans a disc of MIB MiB (650 by default, a full CD's)
# with korvo-drive --scan, then reads it whole with dd iflag=direct bs=64k, and prints the
# scan's reading time against dd's (the boot "scan" of testing/guest/drive/run.sh, which CI runs
# on a 128 MiB disc).
# Usage: scripts/scan-against-dd.sh [MIB] [ide|scsi]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build guests
mib=${1:-650}
controller=${2:-ide}
dir=build-scan
cmake -S . -B "$dir" -DKORVO_TESTS=OFF -DKORVO_DOS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j6 --target korvo-drive_static >/dev/null
echo "load before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
KORVO_SCAN_MIB=$mib testing/guest/drive/run.sh "$dir/korvo-drive_static" "$dir/scan-$mib" scan "$controller"
echo "load after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
