#!/usr/bin/env bash
# The one way the tests and scripts mount a disc image with fuseiso, named so that korvo finds
# the image as the mount's source (fsname) and the mount as a CD file system (subtype).
#   fuseiso-mount.sh IMAGE DIR               mounts, and returns once DIR is the mount
#   fuseiso-mount.sh --foreground IMAGE DIR  becomes fuseiso itself, which then dies with its
#                                            process group; the caller waits for the mount
#   fuseiso-mount.sh --unmount DIR           unmounts; a mount kept busy is detached lazily
# Exit 0 when done, else 1 with the reason on standard error.
set -euo pipefail

mounted() { mountpoint -q "$1" 2>/dev/null; }

case "${1:-}" in
  --unmount)
    dir=$2
    # A handle still closing keeps the mount busy for a moment.
    for _ in $(seq 50); do
      mounted "$dir" || exit 0
      fusermount -u "$dir" 2>/dev/null || sleep 0.1
    done
    mounted "$dir" || exit 0
    fusermount -u -z "$dir" 2>/dev/null || umount -l "$dir"
    ;;
  --foreground)
    image=$(realpath "$2")
    exec fuseiso -n "$image" "$3" -f -o "fsname=$image,subtype=fuseiso"
    ;;
  -*|'')
    echo "usage: $0 [--foreground] IMAGE DIR | --unmount DIR" >&2
    exit 2
    ;;
  *)
    image=$(realpath "$1")
    dir=$2
    [ -e /dev/fuse ] || { echo "/dev/fuse is missing" >&2; exit 1; }
    command -v fuseiso >/dev/null || { echo "fuseiso is not installed" >&2; exit 1; }
    fuseiso -n "$image" "$dir" -o "fsname=$image,subtype=fuseiso"
    for _ in $(seq 50); do
      mounted "$dir" && exit 0
      sleep 0.1
    done
    echo "fuseiso reported a mount at $dir that is not there" >&2
    exit 1
    ;;
esac
