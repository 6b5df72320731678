#!/usr/bin/env bash
# Builds Korvo and runs it once on the bundled sample disc, in a fresh scratch folder, then
# shows the log it left. Without FUSE it says why and runs on the machine's own drives.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/install-deps.sh build sample mount
cmake -S . -B build -DKORVO_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target korvo sample_disc >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvo-run.XXXXXX")
mount_dir="$scratch/.sample-disc"
mounted=
cleanup() {
  if [ -n "$mounted" ]; then
    testing/linux/fuseiso-mount.sh --unmount "$mount_dir" 2>/dev/null || true
    mounted=
  fi
  rmdir "$mount_dir" 2>/dev/null || true
}
trap cleanup EXIT
trap 'cleanup; exit 130' INT TERM

why=
mkdir -p "$mount_dir"
if testing/linux/fuseiso-mount.sh "$root/build/sample.iso" "$mount_dir" 2>"$scratch/.fuse-error"; then
  mounted=yes
else
  why=$(cat "$scratch/.fuse-error")
  [ -n "$why" ] || why="fuseiso could not mount it"
fi
rm -f "$scratch/.fuse-error"
if [ -z "$mounted" ]; then
  echo "Cannot mount the sample disc ($why); running Korvo on this machine's own drives."
else
  echo "The sample disc is mounted at $mount_dir."
fi
sleep 1

status=0
(cd "$scratch" && "$root/build/korvo") || status=$?
cleanup

echo
scripts/show-logs.sh "$scratch"/korvo*.txt
exit "$status"
