#!/usr/bin/env bash
# Runs programs inside a QEMU guest whose own kernel drives emulated CD-ROM drives (/dev/srN
# through the sr and cdrom drivers), and brings back what the guest sent.
#
#   scripts/guest-drive.sh [--binary PATH]... [--disc IMAGE|empty]... [--image IMAGE]...
#       [--controller ide|ahci|scsi] [--file PATH]... [--out DIR] [--accel auto|kvm|tcg]
#       [--timeout SECONDS] [--memory MB] [--module NAME]... [--throttle BYTES] [--faults CONFIG]
#       [--peer PROGRAM]... [--serial PREFIX] --scenario SCRIPT
#   scripts/guest-drive.sh --probe     # prints kvm when a guest boots under KVM here, else tcg
#
# --binary   a static program, copied into the guest's /bin under its name less a "_static"
#            ending (by default korvo, built statically in build-guest/);
# --disc     one drive per use, sr0 first, at most 4 ("empty": a drive without a disc);
# --peer     a dynamic program of the host (e.g. /usr/bin/sg_inq), copied into the guest's /bin
#            with the shared libraries ldd names and their loader, at the same paths as here;
# --serial   gives drive N the serial number PREFIX followed by N (QEMU's own otherwise: IDE
#            "QM0000N", SCSI none);
# --image    an image not inserted, for the monitor's "change"; --file an extra file in /scenario;
# --module   a further kernel module to load, with what it needs (e.g. sg);
# --throttle caps every drive's reads at BYTES a second (QEMU's block throttling), so that the
#            emulated drive has a steady speed of its own, like a real one, whatever the host does;
# --faults   reads a disc through QEMU's blkdebug with the rules in CONFIG, so that chosen
#            sectors fail (an [inject-error] rule with event "read_aio", errno "5", sector N in
#            512-byte units, once "off"; without a sector every read fails): the --disc given
#            just before it, or every disc when it comes before the first --disc;
# --scenario a shell script the guest's init sources as root in /work, with these helpers:
#              monitor CMD      a QEMU monitor command (e.g. "eject -f cd0", "change cd0 @1@",
#                               where @N@ is the Nth --disc/--image path); returns when done
#              run_as USER CMD  runs CMD as "player" (no access to /dev/sr*) or "cdromuser"
#              wait_for TEXT FILE [SECONDS]   waits until FILE holds TEXT
#              wait_open PID NAME [SECONDS]   waits until process PID has a file NAME open
#              mount_disc N, korvo_run NAME [USER], start_dropping ... (testing/guest/lib.sh)
#            Files it leaves in /out come back to DIR/ (the guest's kernel messages as
#            DIR/kernel.log, the scenario's own output as DIR/scenario.out).
# Drives are cd0, cd1, ... in the monitor (SCSI drives are also the devices dev0, dev1, ... for
# device_del); discs are mounted by the scenario, not by the init.
# Exit: the scenario's status; 77 when the guest cannot run here (the reason on stderr).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
guest_dir=$root/testing/guest
binaries=() peers=() discs=() disc_faults=() images=() files=() modules=()
controller=ide scenario= out= accel=auto timeout=300 memory=256 probe_only= throttle= faults= serial=

die() { echo "guest-drive: $*" >&2; exit 2; }
skip() { echo "guest-drive: skipped: $*" >&2; exit 77; }

while [ $# -gt 0 ]; do
  case $1 in
    --binary) binaries+=("$2"); shift 2 ;;
    --peer) peers+=("$2"); shift 2 ;;
    --disc) discs+=("$2"); disc_faults+=(""); shift 2 ;;
    --image) images+=("$2"); shift 2 ;;
    --file) files+=("$2"); shift 2 ;;
    --module) modules+=("$2"); shift 2 ;;
    --controller) controller=$2; shift 2 ;;
    --scenario) scenario=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --accel) accel=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --memory) memory=$2; shift 2 ;;
    --probe) probe_only=1; shift ;;
    --throttle) throttle=$2; shift 2 ;;
    --faults)
      if [ ${#discs[@]} -eq 0 ]; then faults=$2; else disc_faults[${#discs[@]}-1]=$2; fi
      shift 2 ;;
    --serial) serial=$2; shift 2 ;;
    *) die "unknown argument: $1" ;;
  esac
done
[ -n "$scenario" ] || [ -n "$probe_only" ] || die "no --scenario given"
[ -n "$probe_only" ] || [ -f "$scenario" ] || die "no such scenario: $scenario"
case $controller in ide|ahci|scsi) ;; *) die "controller must be ide, ahci or scsi" ;; esac
[ ${#discs[@]} -gt 0 ] || discs=(empty)
[ ${#discs[@]} -le 4 ] || die "at most 4 drives"

for tool in qemu-system-x86_64 cpio modprobe; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh guests)"
done
busybox=$(command -v busybox || echo /bin/busybox)
# A dynamic busybox needs a loader, and the guest has no libraries.
{ [ -x "$busybox" ] && "$busybox" --help >/dev/null 2>&1 && ! readelf -l "$busybox" 2>/dev/null | grep -q INTERP; } ||
  skip "no static busybox (scripts/install-deps.sh guests)"

# The newest Debian kernel in /boot that has its modules.
kernel= kver=
for k in $(ls -v /boot/vmlinuz-* 2>/dev/null); do
  v=${k#/boot/vmlinuz-}
  [ -d "/lib/modules/$v" ] && kernel=$k kver=$v
done
[ -n "$kernel" ] || skip "no kernel in /boot with modules in /lib/modules (scripts/install-deps.sh guests)"
[ -r "$kernel" ] || skip "$kernel is not readable (the guest kernel needs root here)"

work=$(mktemp -d "${TMPDIR:-/tmp}/guest-drive.XXXXXX")
qemu_pid=
cleanup() {
  [ -n "$qemu_pid" ] && kill "$qemu_pid" 2>/dev/null || true
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A stock kernel may hang under KVM on these machines: KVM only when a tiny guest boots under it.
probe_kvm() {
  [ -w /dev/kvm ] || return 1
  local p=$work/probe
  mkdir -p "$p/bin"
  cp "$busybox" "$p/bin/busybox"
  printf '#!/bin/busybox sh\n/bin/busybox echo probe-booted >/dev/ttyS0\n/bin/busybox poweroff -f\n' >"$p/init"
  chmod 755 "$p/init"
  (cd "$p" && find . | cpio -o -H newc --quiet) >"$work/probe.cpio"
  timeout 10 qemu-system-x86_64 -nodefaults -no-user-config -display none -no-reboot -m 128 \
    -accel kvm -cpu host -kernel "$kernel" -initrd "$work/probe.cpio" \
    -append "console=ttyS0 panic=-1 quiet" -serial "file:$work/probe.log" >/dev/null 2>&1 || true
  grep -q probe-booted "$work/probe.log" 2>/dev/null
}

if [ -n "$probe_only" ]; then
  if probe_kvm; then echo kvm; else echo tcg; fi
  exit 0
fi
if [ ${#binaries[@]} -eq 0 ]; then
  echo "guest-drive: building korvo statically in build-guest/" >&2
  cmake -S "$root" -B "$root/build-guest" -DKORVO_TESTS=OFF -DKORVO_DOS=OFF >/dev/null
  cmake --build "$root/build-guest" --target korvo_static -j6 >/dev/null
  binaries=("$root/build-guest/korvo_static")
fi
[ -n "$out" ] || out=$(pwd)/guest-out
mkdir -p "$out"

# --- the initramfs: busybox, the modules in load order, the init, the programs, the scenario
tree=$work/tree
mkdir -p "$tree"/{bin,dev,proc,sys,tmp,lib/modules,scenario,etc}
cp "$busybox" "$tree/bin/busybox"
cp "$guest_dir/init" "$tree/init"
chmod 755 "$tree/init"
cp "$guest_dir/lib.sh" "$tree/scenario/lib.sh"
cp "$scenario" "$tree/scenario/scenario.sh"
for f in "${files[@]}"; do cp "$f" "$tree/scenario/"; done
for b in "${binaries[@]}"; do
  [ -x "$b" ] || die "not a program: $b"
  name=$(basename "$b")
  cp "$b" "$tree/bin/${name%_static}"
done

# A peer brings what its loader needs: every library ldd resolves, and the loader itself.
for p in "${peers[@]}"; do
  [ -x "$p" ] || die "not a program: $p"
  cp "$p" "$tree/bin/$(basename "$p")"
  for lib in $(ldd "$p" | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }'); do
    mkdir -p "$tree$(dirname "$lib")"
    cp -L "$lib" "$tree$lib"
  done
done

case $controller in
  ide) wanted="ata_piix" ;;
  ahci) wanted="ahci" ;;
  scsi) wanted="virtio_pci virtio_scsi" ;;
esac
: >"$tree/lib/modules/order"
for m in $wanted sr_mod cdrom isofs "${modules[@]}"; do
  modprobe -S "$kver" --show-depends "$m" 2>/dev/null | awk '$1 == "insmod" { print $2 }' \
    >>"$work/modules" || true
  # Built into the kernel: nothing to load.
done
awk '!seen[$0]++' "$work/modules" | while read -r ko; do
  base=$(basename "$ko")
  case $ko in
    *.xz) xz -dc "$ko" >"$tree/lib/modules/${base%.xz}"; base=${base%.xz} ;;
    *.zst) zstd -qdc "$ko" >"$tree/lib/modules/${base%.zst}"; base=${base%.zst} ;;
    *) cp "$ko" "$tree/lib/modules/$base" ;;
  esac
  echo "$base" >>"$tree/lib/modules/order"
done
echo "${#discs[@]}" >"$tree/scenario/drives"
(cd "$tree" && find . | cpio -o -H newc --quiet) >"$work/initrd"

# --- the machine
drives=()
n=0
limit=
if [ -n "$throttle" ]; then
  case $throttle in *[!0-9]*) die "--throttle wants bytes a second" ;; esac
  limit=",throttling.bps-read=$throttle"
fi
for d in "${discs[@]}"; do
  rules=${disc_faults[$n]:-$faults}
  through=
  if [ -n "$rules" ]; then
    [ -f "$rules" ] || die "no such fault rules: $rules"
    through="blkdebug:$(realpath "$rules"):"
  fi
  if [ "$d" = empty ]; then
    drives+=(-drive "if=none,id=cd$n,media=cdrom,readonly=on$limit")
  else
    [ -f "$d" ] || die "no such disc image: $d"
    drives+=(-drive "if=none,id=cd$n,media=cdrom,readonly=on,format=raw,file=$through$(realpath "$d")$limit")
  fi
  named=
  [ -z "$serial" ] || named=",serial=$serial$n"
  case $controller in
    ide) drives+=(-device "ide-cd,drive=cd$n,bus=ide.$((n / 2)),unit=$((n % 2))$named") ;;
    ahci) drives+=(-device "ide-cd,drive=cd$n,bus=ahci0.$n$named") ;;
    scsi) drives+=(-device "scsi-cd,id=dev$n,drive=cd$n,bus=scsi0.0,scsi-id=$n,lun=0$named") ;;
  esac
  n=$((n + 1))
done
case $controller in
  ahci) drives=(-device ahci,id=ahci0 "${drives[@]}") ;;
  scsi) drives=(-device virtio-scsi-pci,id=scsi0 "${drives[@]}") ;;
esac
known=()
for d in "${discs[@]}" "${images[@]}"; do
  if [ "$d" = empty ]; then known+=(""); else known+=("$(realpath "$d")"); fi
done

if [ "$accel" = auto ]; then
  if probe_kvm; then accel=kvm; else accel=tcg; fi
fi
case $accel in
  kvm) accel_args=(-accel kvm -cpu host) ;;
  tcg) accel_args=(-accel tcg -cpu max) ;;
  *) die "accel must be auto, kvm or tcg" ;;
esac
echo "guest-drive: kernel $kver, $controller, ${#discs[@]} drive(s), $accel" >&2

mkfifo "$work/ctl.in" "$work/ctl.out" "$work/mon.in" "$work/mon.out"
exec 3<>"$work/ctl.out" 4<>"$work/ctl.in" 5<>"$work/mon.in" 6<>"$work/mon.out"
cat <&6 >"$out/monitor.log" &
qemu-system-x86_64 -nodefaults -no-user-config -display none -no-reboot -m "$memory" \
  "${accel_args[@]}" -kernel "$kernel" -initrd "$work/initrd" \
  -append "console=ttyS0 panic=-1 loglevel=6" \
  -serial "file:$out/console.log" -serial "pipe:$work/ctl" \
  -chardev "pipe,id=mon,path=$work/mon" -mon chardev=mon,mode=readline \
  "${drives[@]}" </dev/null >"$work/qemu.out" 2>&1 &
qemu_pid=$!

# Monitor commands wait for the monitor's next prompt, so that the change has happened.
prompts() { grep -o '(qemu)' "$out/monitor.log" 2>/dev/null | wc -l; }
run_monitor() {
  local cmd=$1 i before
  for i in "${!known[@]}"; do cmd=${cmd//@$i@/${known[$i]}}; done
  before=$(prompts)
  echo "$cmd" >&5
  for i in $(seq 100); do
    [ "$(prompts)" -gt "$before" ] && return 0
    sleep 0.05
  done
}

status=
deadline=$((SECONDS + timeout))
file_name= file_body=
partial=
while [ -z "$status" ]; do
  if ! IFS= read -r -t 1 line <&3; then
    # A timeout keeps what came of a line so far; the rest follows.
    partial+=$line
    kill -0 "$qemu_pid" 2>/dev/null || break
    [ "$SECONDS" -lt "$deadline" ] || { echo "guest-drive: timed out after ${timeout}s" >&2; break; }
    continue
  fi
  line=$partial$line
  partial=
  line=${line%$'\r'}
  if [ -n "$file_name" ]; then
    if [ "$line" = "@@end" ]; then
      mkdir -p "$(dirname "$out/$file_name")"
      printf '%s' "$file_body" | base64 -d >"$out/$file_name"
      file_name= file_body=
    else
      file_body+=$line
    fi
    continue
  fi
  case $line in
    "@@mon "*) run_monitor "${line#@@mon }"; echo ok >&4 ;;
    "@@file "*) file_name=${line#@@file }; file_body= ;;
    "@@done "*) status=${line#@@done }; echo ok >&4 ;;
  esac
done
kill "$qemu_pid" 2>/dev/null || true
wait "$qemu_pid" 2>/dev/null || true
qemu_pid=
if [ -z "$status" ]; then
  echo "guest-drive: the guest ended without a result; its console says:" >&2
  tail -n 30 "$out/console.log" >&2 || true
  cat "$work/qemu.out" >&2 || true
  exit 1
fi
exit "$status"
