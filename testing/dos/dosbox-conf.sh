#!/usr/bin/env bash
# The one DOSBox configuration of the tests and scripts, written to standard output: no sound,
# 16 MiB, the dynamic core at a fixed rate, then the drives and the commands of the autoexec.
#   dosbox-conf.sh [--cycles N] [--mount L DIR]... [--image L ISO]... [--floppy L IMG]...
#                  [--cdrom L DIR]... [--] [COMMAND]...
# --cdrom: a host folder as a CD unit of the extensions.
# A fixed rate, not "max": the max governor leaves DOSBox idle most of a run. Emulated time
# then follows the instructions run (and DOSBox's fixed delay per port access), not the host's
# load, so a break timed in ticks lands at the same point of a run on any machine.
set -euo pipefail
cycles=1000000
drives=()
while [ $# -gt 0 ]; do
  case "$1" in
    --cycles) cycles=$2; shift 2 ;;
    --mount|--image|--floppy|--cdrom)
      case "$3" in *'"'*) echo "$0: DOSBox cannot name a path with a double quote: $3" >&2; exit 2 ;; esac
      case "$1" in
        --mount) drives+=("mount $2 \"$3\"") ;;
        --image) drives+=("imgmount $2 \"$3\" -t iso") ;;
        --cdrom) drives+=("mount $2 \"$3\" -t cdrom -label FOLDER") ;;
        *) drives+=("imgmount $2 \"$3\" -t floppy") ;;
      esac
      shift 3 ;;
    --) shift; break ;;
    -*) echo "usage: $0 [--cycles N] [--mount L DIR]... [--image L ISO]... [--floppy L IMG]... [--cdrom L DIR]... [COMMAND]..." >&2
      exit 2 ;;
    *) break ;;
  esac
done
cat <<CONF
[sdl]
output=surface
[dosbox]
memsize=16
[cpu]
core=dynamic
cycles=fixed $cycles
[mixer]
nosound=true
[speaker]
pcspeaker=false
[autoexec]
@echo off
CONF
for d in ${drives[@]+"${drives[@]}"}; do printf '%s\n' "$d"; done
for c in "$@"; do printf '%s\n' "$c"; done
