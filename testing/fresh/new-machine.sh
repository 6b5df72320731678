#!/usr/bin/env bash
# Runs a command on a new machine: a minimal Debian bookworm root (mmdebstrap --variant=minbase,
# from this machine's own apt sources, with git as a user who cloned the repository has it) with
# this repository's HEAD cloned into /root/korvo. The root is entered as a machine, not as a
# chroot: a mount and PID namespace of its own, the tree bind-mounted onto itself and made the
# root with pivot_root, so that / is a mount point and private mounts and FUSE work as they do on
# a machine.
#   testing/fresh/new-machine.sh [--work DIR] [--timeout SECONDS] COMMAND
# COMMAND is a bash command line, run as root in /root/korvo with only PATH, HOME and TERM=dumb
# set; its status is the exit (124 or 137 when the time ran out), 77 with the reason when no new
# machine can be made here. The root is made in DIR (a fresh folder under it; removed at the end).
# Kept between runs in KORVO_FRESH_CACHE (/var/tmp/korvo-fresh): the root's tarball and the
# Debian archives apt downloaded in it, so that a run fetches little; the packages themselves are
# installed anew each time, by the scripts under test.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=${TMPDIR:-/tmp} limit=900
while [ $# -gt 1 ]; do
  case $1 in
    --work) work=$2; shift 2 ;;
    --timeout) limit=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || { echo "usage: $0 [--work DIR] [--timeout SECONDS] COMMAND" >&2; exit 2; }
command=$1
skip() { echo "skipped: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "a new machine is made as root (mmdebstrap, mount namespaces); this is $(id -un)"
if ! command -v mmdebstrap >/dev/null; then
  "$top/scripts/install-deps.sh" fresh >&2 || skip "mmdebstrap is not installed and could not be"
fi
unshare --mount --pid --fork true 2>/dev/null || skip "no mount and PID namespace can be made here"
# This machine's own apt sources: Debian's one file where it is there, else every one apt reads.
sources=(/etc/apt/sources.list.d/debian.sources)
if [ ! -r "${sources[0]}" ]; then
  sources=()
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
    [ -r "$f" ] && grep -qv '^[[:space:]]*\(#\|$\)' "$f" && sources+=("$f")
  done
  [ ${#sources[@]} -gt 0 ] || skip "this machine has no apt sources"
fi
sha=$(git -C "$top" rev-parse HEAD 2>/dev/null) || skip "$top is no git repository"

cache=${KORVO_FRESH_CACHE:-/var/tmp/korvo-fresh}
mkdir -p "$cache/archives"
# A root made from other sources is another machine.
recipe="bookworm minbase git ca-certificates $(cat "${sources[@]}" | sha256sum)"
tarball=$cache/minbase-$(printf '%s' "$recipe" | sha256sum | cut -c1-16).tar
part=${tarball%.tar}.part.tar
(
  flock 9
  if [ ! -s "$tarball" ]; then
    echo "== making a minimal Debian root (mmdebstrap, about 20 s)" >&2
    # Its name ends in .tar, or mmdebstrap makes a folder.
    mmdebstrap --quiet --variant=minbase --include=git,ca-certificates bookworm "$part" \
      "${sources[@]}" >&2 && mv "$part" "$tarball"
  fi
) 9>"$cache/lock" || { rm -rf "$part"; skip "mmdebstrap could not make a root from ${sources[*]}"; }

mkdir -p "$work"
root=$(mktemp -d "$work/new-machine.XXXXXX")
cleanup() {
  # What apt fetched stays for the next run: hard links where the cache shares the file system.
  cp -l -n "$root"/var/cache/apt/archives/*.deb "$cache/archives/" 2>/dev/null ||
    cp -n "$root"/var/cache/apt/archives/*.deb "$cache/archives/" 2>/dev/null || true
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
tar -C "$root" -xf "$tarball"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# Each run its own copy of the archives: apt locks its archive folder, and two runs may overlap.
cp -l "$cache"/archives/*.deb "$root/var/cache/apt/archives/" 2>/dev/null ||
  cp "$cache"/archives/*.deb "$root/var/cache/apt/archives/" 2>/dev/null || true
git clone -q "$top" "$root/root/korvo"
git -C "$root/root/korvo" checkout -q --detach "$sha" 2>/dev/null ||
  { git -C "$root/root/korvo" fetch -q "$top" "$sha" && git -C "$root/root/korvo" checkout -q --detach "$sha"; }

# The PID namespace ends every process left inside (a fuseiso, a DOSBox) with the command.
status=0
timeout -k 10 "$limit" unshare --mount --pid --fork --kill-child --propagation private bash -c '
  set -e
  r=$1
  mount --bind "$r" "$r"
  for m in dev sys; do mount --rbind "/$m" "$r/$m"; done
  mount -t proc proc "$r/proc"
  mount -t tmpfs tmpfs "$r/run"
  cd "$r"
  mkdir .old
  pivot_root . .old
  umount -l /.old
  rmdir /.old
  cd /root/korvo
  exec /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb \
    bash -c "$2" </dev/null' new-machine "$root" "$command" || status=$?
# A PID namespace's first process ignores SIGTERM: the time limit ends it with SIGKILL.
case $status in 124 | 137) echo "new-machine: the command ran out of its $limit s" >&2 ;; esac
exit "$status"
