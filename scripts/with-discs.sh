#!/usr/bin/env bash
# with-discs.sh IMAGE... -- COMMAND [ARG...]
# Runs COMMAND in a private mount namespace in which the given disc images, and no other CD or
# DVD file systems, are mounted (through fuseiso), so that a run of korvo sees exactly these
# units whatever else this machine has mounted. Needs root (or CAP_SYS_ADMIN) and /dev/fuse.
set -euo pipefail
mount_helper=$(cd "$(dirname "$0")/.." && pwd)/testing/linux/fuseiso-mount.sh
images=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do images+=("$(realpath "$1")"); shift; done
[ "${1:-}" = "--" ] || { echo "usage: $0 IMAGE... -- COMMAND" >&2; exit 2; }
shift
if [ -z "${KORVO_IN_PRIVATE_NAMESPACE:-}" ]; then
  export KORVO_IN_PRIVATE_NAMESPACE=1
  exec unshare --mount --propagation private "$0" "${images[@]}" -- "$@"
fi
# Hide every CD or DVD file system of the host; only this namespace loses them.
awk '$0 ~ / - (iso9660|udf|fuse\.fuseiso) / {print $5}' /proc/self/mountinfo | sort -r |
  while read -r point; do umount -l "$(printf '%b' "$point")" 2>/dev/null || true; done
base=$(mktemp -d "${TMPDIR:-/tmp}/korvo-discs.XXXXXX")
i=0
for image in "${images[@]}"; do
  mkdir -p "$base/disc$i"
  "$mount_helper" "$image" "$base/disc$i"
  i=$((i + 1))
done
status=0
"$@" || status=$?
for ((j = 0; j < i; j++)); do "$mount_helper" --unmount "$base/disc$j" || true; done
rm -rf "$base"
exit "$status"
