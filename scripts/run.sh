#!/usr/bin/env bash
# Builds Korvo and runs it once on the bundled sample disc, in a fresh scratch folder, then
# shows the log it left. Without FUSE it says why and runs on the machine's own drives.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/install-deps.sh cmake make g++ genisoimage fuseiso fuse3
cmake -S . -B build -DKORVO_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target korvo sample_disc >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvo-run.XXXXXX")
mount_dir="$scratch/.sample-disc"
mounted=
cleanup() {
  if [ -n "$mounted" ]; then
    fusermount -u "$mount_dir" 2>/dev/null || fusermount3 -u "$mount_dir" 2>/dev/null || umount "$mount_dir" 2>/dev/null || true
    mounted=
  fi
  rmdir "$mount_dir" 2>/dev/null || true
}
trap cleanup EXIT
trap 'cleanup; exit 130' INT TERM

why=
if [ ! -e /dev/fuse ]; then
  why="/dev/fuse is missing"
elif ! command -v fuseiso >/dev/null; then
  why="fuseiso is not installed"
else
  mkdir -p "$mount_dir"
  image="$root/build/sample.iso"
  if fuseiso -n "$image" "$mount_dir" -o "fsname=$image,subtype=fuseiso" 2>"$scratch/.fuse-error"; then
    mounted=yes
  else
    why="fuseiso could not mount the sample disc: $(cat "$scratch/.fuse-error")"
  fi
  rm -f "$scratch/.fuse-error"
fi
if [ -n "$why" ]; then
  echo "Cannot mount the sample disc ($why); running Korvo on this machine's own drives."
else
  echo "The sample disc is mounted at $mount_dir."
fi
sleep 1

status=0
(cd "$scratch" && "$root/build/korvo") || status=$?
cleanup

echo
for log in "$scratch"/korvo*.txt; do
  [ -e "$log" ] || continue
  echo "The log is $log:"
  echo
  tr -d '\r' < "$log"
done
exit "$status"
