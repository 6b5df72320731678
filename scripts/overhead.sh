#!/usr/bin/env bash
# What Korvo's own code costs, each figure against a bare reference that does the same work in
# the same run. One target a figure:
#   scripts/overhead.sh benchmarks [REPS] [Google Benchmark flags...]
#       each benchmark of the phase, and the whole phase, through the Linux platform against a
#       plain loop of the same system calls, on a 70,000-byte file in a staged folder and, where
#       FUSE works, through fuseiso: korvo's time over the plain loop's (REPS pairs, 15)
#   scripts/overhead.sh syscalls
#       the system calls of one iteration of each benchmark, counted by strace
#   scripts/overhead.sh instructions [--functions] [--keep DIR] [--binary PATH]
#       the user-space instructions of one iteration of each benchmark, korvo against the plain
#       loop, counted by callgrind
#   scripts/overhead.sh dos [PAIRS] [CYCLES]
#       the same on DOS: KORBENCH.EXE against BAREBNCH.EXE in one DOSBox session at a fixed
#       cycle rate (PAIRS pairs, 5; CYCLES a millisecond, 300000)
#   scripts/overhead.sh survey [REPS]
#       the survey's walk through the Linux platform against a bare breadth-first walker, warm,
#       each walk a process of its own: the time ratio and both peak memories (REPS walks, 9)
#   scripts/overhead.sh image [MIB]
#       korvo-drive --scan --image of a clean disc of MIB MiB (650) on a kernel drive in a QEMU
#       guest, capped at 7.2 MB/s, against dd if=/dev/sr0 of=FILE bs=64k iflag=direct in the
#       same guest, twice in turn: each time and korvo-drive's over dd's
#   scripts/overhead.sh damaged [--binary PATH] [MIB]
#       the same disc with 1,000 unreadable sectors in a row from sector 150000, scanned: what
#       was found unreadable and not read, and the time; --binary scans with another build of
#       korvo-drive_static (an older commit's, for a before and after)
# Each target builds what it runs (build-overhead/, build-dos-overhead/) and installs what it
# needs.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: $0 benchmarks|syscalls|instructions|dos|survey|image|damaged [ARGUMENTS...] (each described at the top of $0)" >&2
  exit 2
}

# Configures DIR without the tests and builds TARGET there, quietly, with JOBS jobs.
build() {  # DIR TARGET JOBS
  cmake -S . -B "$1" -DKORVO_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$1" -j"$3" --target "$2" >/dev/null
}

load() { echo "load $1 the run: $(cut -d' ' -f1-3 /proc/loadavg)"; }

# Each benchmark's iterations a unit, from the one place they are written: total[raw_read]=196000.
declare -A total
read_iterations() {
  local name n
  while read -r name n; do total[$name]=$n; done < <(
    sed -n 's/^constexpr uint32_t k\([A-Za-z]*\)Iterations = \([0-9]*\);.*/\1 \2/p' bench/iterations.h |
      sed -E 's/([a-z])([A-Z])/\1_\2/g' | tr '[:upper:]' '[:lower:]')
  if [ "${#total[@]}" -ne 4 ]; then
    echo "$0: bench/iterations.h gives the iterations of ${#total[@]} benchmarks, not of 4" >&2
    exit 1
  fi
}

# The overhead benchmark's probes (--probe=NAME) run one benchmark's whole loop once, through
# korvo or, for "bare_", the plain loop; the probe "none" only sets up.
overhead_bench() {
  build build-overhead korvo_overhead_bench 6
  bin=$(pwd)/build-overhead/korvo_overhead_bench
}

benchmarks() {
  scripts/install-deps.sh build bench sample mount
  local reps=${1:-15}
  [ $# -gt 0 ] && shift
  overhead_bench
  load before
  "$bin" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true "$@"
  load after
}

# strace -c -f counts each probe; the probe that only sets up is taken off and the rest divided
# by the benchmark's iterations. Calls made once per unit or per progress line show as small
# fractions.
syscalls() {
  [ $# -eq 0 ] || usage
  scripts/install-deps.sh build bench counts
  read_iterations
  overhead_bench
  out=$(mktemp -d "${TMPDIR:-/tmp}/korvo-syscalls.XXXXXX")
  trap 'rm -rf "$out"' EXIT
  local probes=(none raw_read random_read random_access transfer transfer_drive transfer_folder
                bare_raw_read bare_random_read bare_random_access bare_transfer)
  local pids=() p pid
  for p in "${probes[@]}"; do
    strace -c -f -U name,calls -o "$out/$p" "$bin" --probe="$p" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid"; done

  for p in "${probes[@]:1}"; do
    local benchmark=${p#bare_}
    benchmark=${benchmark%_drive}
    benchmark=${benchmark%_folder}
    awk -v name="$p" -v n="${total[$benchmark]}" '
      FNR == NR { if (FNR > 2 && $1 != "total") base[$1] = $2; next }
      FNR > 2 && $1 != "total" { delta[$1] = $2 - base[$1] }
      END {
        line = ""; sum = 0
        for (s in delta) if (delta[s] != 0) { per = delta[s] / n; sum += per; list[s] = per }
        # Largest first.
        while (length(list) > 0) {
          best = ""; for (s in list) if (best == "" || list[s] > list[best]) best = s
          # What the loop makes per iteration as a fraction; what it makes a few times in all,
          # per unit or per progress line, as a count.
          if (list[best] >= 0.001) line = line sprintf(" %s %.3f", best, list[best])
          else line = line sprintf(" %s %+d in all", best, delta[best])
          delete list[best]
        }
        printf "%-20s %7d iterations, per iteration %.3f:%s\n", name, n, sum, line
      }' "$out/none" "$out/$p"
  done
}

# callgrind counts each probe as syscalls counts them; --functions adds each probe's costliest
# functions (their own instructions, per iteration); --keep DIR keeps the callgrind files in
# DIR; --binary counts another build of the overhead benchmark (an older commit's, for a before
# and after). The loop's own work: the same figure whatever else the machine does.
instructions() {
  local functions= keep=
  bin=
  while [ $# -gt 0 ]; do
    case "$1" in
      --functions) functions=1; shift ;;
      --keep) keep=$2; shift 2 ;;
      --binary) bin=$(realpath "$2"); shift 2 ;;
      *) usage ;;
    esac
  done
  scripts/install-deps.sh build bench counts
  read_iterations
  [ -n "$bin" ] || overhead_bench
  if [ -n "$keep" ]; then
    mkdir -p "$keep"
    out=$keep
  else
    out=$(mktemp -d "${TMPDIR:-/tmp}/korvo-instructions.XXXXXX")
    trap 'rm -rf "$out"' EXIT
  fi
  local names=(raw_read random_read random_access transfer)
  local probes=(none) pids=() n p pid
  for n in "${names[@]}"; do probes+=("$n" "bare_$n"); done
  for p in "${probes[@]}"; do
    valgrind --tool=callgrind --callgrind-out-file="$out/$p.out" "$bin" --probe="$p" >"$out/$p.log" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid"; done

  # The probe's whole count, from the file's summary line.
  count() { awk '/^(summary|totals):/ { print $2; exit }' "$out/$1.out"; }
  local base k b
  base=$(count none)
  printf '%-15s %10s %13s %13s %7s\n' "instructions" iterations "korvo/iter" "bare/iter" ratio
  for n in "${names[@]}"; do
    k=$(count "$n")
    b=$(count "bare_$n")
    awk -v name="$n" -v n="${total[$n]}" -v k="$k" -v b="$b" -v base="$base" 'BEGIN {
      kp = (k - base) / n; bp = (b - base) / n
      printf "%-15s %10d %13.1f %13.1f %7.3f\n", name, n, kp, bp, kp / bp }'
  done
  [ -n "$functions" ] || return 0

  # Each function's own count in a callgrind file, one "count name" line each.
  own() {
    callgrind_annotate --auto=no --threshold=100 "$1" 2>/dev/null |
      awk '/^Ir +file:function/ { table = 1; next }
           table && NF == 0 { table = 0 }
           table && $1 ~ /^[0-9,]+$/ {
             c = $1; gsub(",", "", c)
             line = $0; sub(/^ *[0-9,]+ +\([ 0-9.%]+\) +/, "", line)
             sub(/ \[[^]]*\]$/, "", line)                       # the object file
             sub(/^[^ ]*\.(cpp|h|c|cc|S):|^\?\?\?:/, "", line)  # the source file
             gsub(/\(anonymous namespace\)::/, "", line)
             sub(/\(.*$/, "", line)                             # the arguments
             print c, line
           }'
  }
  own "$out/none.out" >"$out/none.own"
  for n in "${names[@]}"; do
    echo
    echo "$n: each function's own instructions per iteration, the setup taken off (inlined code"
    echo "counted in the function it went into)"
    own "$out/$n.out" | awk -v n="${total[$n]}" '
      FNR == NR { c = $1; $1 = ""; base[$0] += c; next }
      { c = $1; $1 = ""; mine[$0] += c }
      END { for (f in mine) if ((mine[f] - base[f]) / n >= 1) printf "  %8.1f %s\n", (mine[f] - base[f]) / n, f }
    ' "$out/none.own" - | sort -rn | head -12
  done
}

# KORBENCH.EXE (the real harness and the DOS platform) and BAREBNCH.EXE (the same INT 21h
# calls, timer readings and pause, nothing else), in turn in one DOSBox session on a disc
# holding a 70,000-byte file. Per benchmark the emulated time per iteration of each, korvo's
# extra emulated cycles per iteration and korvo's time over the plain loop's. At a fixed rate
# DOSBox's emulated time follows the instructions run and its fixed delay per port access, not
# the host's load, so repeated pairs agree closely.
dos() {
  scripts/install-deps.sh build sample dos
  local pairs=${1:-5} cycles=${2:-300000}
  local dir=build-dos-overhead
  build "$dir" korvo_dos_bench_tools "$(nproc)"
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvo-dos-overhead.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch/c" "$scratch/e" "$scratch/disc"
  head -c 70000 /dev/zero | tr '\0' 'k' > "$scratch/disc/BENCH.BIN"
  genisoimage -quiet -V BENCH -o "$scratch/bench.iso" "$scratch/disc"
  cp "$dir/KORBENCH.EXE" "$dir/BAREBNCH.EXE" "$scratch/e/"
  local i order tool f missing=0
  {
    printf '@echo off\r\nc:\r\n'
    for ((i = 1; i <= pairs; i++)); do
      order="KORBENCH BAREBNCH"
      [ $((i % 2)) -eq 0 ] && order="BAREBNCH KORBENCH"
      for tool in $order; do printf 'E:\\%s.EXE\r\nren %s.TXT %s%d.TXT\r\n' "$tool" "$tool" "${tool:0:1}" "$i"; done
    done
    printf 'exit\r\n'
  } > "$scratch/e/RUN.BAT"
  testing/dos/dosbox-conf.sh --cycles "$cycles" --mount c "$scratch/c" --mount e "$scratch/e" \
    --image d "$scratch/bench.iso" 'E:\RUN.BAT' > "$scratch/dosbox.conf"
  echo "DOSBox at cycles=fixed $cycles, $pairs pairs"
  load before
  HOME="$scratch" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 1800 \
    dosbox -conf "$scratch/dosbox.conf" >"$scratch/dosbox.log" 2>&1
  for ((i = 1; i <= pairs; i++)); do
    for f in K B; do [ -s "$scratch/c/$f$i.TXT" ] || missing=1; done
  done
  if [ "$missing" -ne 0 ]; then
    echo "a tool left no results; DOSBox said:" >&2
    cat "$scratch/dosbox.log" >&2
    exit 1
  fi
  # Per benchmark: the medians of each tool's counts (1,193,182 a second) and of the pairs'
  # ratios; each tool writes a benchmark's iterations beside its count.
  for ((i = 1; i <= pairs; i++)); do
    for f in K B; do tr -d '\r' < "$scratch/c/$f$i.TXT" | sed "s/^/$f $i /"; done
  done | awk -v cycles="$cycles" -v pairs="$pairs" '
    { v[$1, $3, $2] = $5; total[$3] = $4 }
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    END {
      split("raw_read random_read random_access transfer", want, " ")
      printf "%-14s %12s %12s %14s %7s %15s\n", "benchmark", "korvo_us/it", "bare_us/it", "extra_cycles", "ratio", "lowest-highest"
      for (i = 1; i <= 4; i++) {
        b = want[i]; split("", ks); split("", bs); split("", rs)
        for (p = 1; p <= pairs; p++) { ks[p] = v["K", b, p]; bs[p] = v["B", b, p]; rs[p] = ks[p] / bs[p] }
        k = median(ks, pairs); q = median(bs, pairs); r = median(rs, pairs)
        ku = k * 1e6 / 1193182 / total[b]; pu = q * 1e6 / 1193182 / total[b]
        printf "%-14s %12.2f %12.2f %14.0f %7.3f %7.3f-%.3f\n", b, ku, pu, (ku - pu) * cycles / 1000, r, rs[1], rs[pairs]
      }
    }'
  load after
}

survey() {
  scripts/install-deps.sh build
  local reps=${1:-9}
  build build-overhead korvo_survey_bench 6
  echo "temporary folder on: $(df -T "${TMPDIR:-/tmp}" | awk 'NR == 2 {print $2}')"
  load before
  build-overhead/korvo_survey_bench "$reps"
  load after
}

# A benchmark boot of the guest drive scenarios (testing/guest/drive/run.sh), its figures printed.
guest_boot() {  # BOOT BINARY [MIB]
  scripts/install-deps.sh build guests
  local binary=$2
  if [ -z "$binary" ]; then
    build build-overhead korvo-drive_static 6
    binary=$(pwd)/build-overhead/korvo-drive_static
  fi
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvo-$1.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  load before
  KORVO_BENCH_MIB=${3:-650} testing/guest/drive/run.sh "$binary" "$scratch" "$1" ide
  load after
}

image() {
  [ $# -le 1 ] || usage
  guest_boot image "" "${1:-}"
}

damaged() {
  local binary=
  if [ "${1:-}" = --binary ]; then
    binary=$(realpath "$2")
    shift 2
  fi
  [ $# -le 1 ] || usage
  guest_boot damaged "$binary" "${1:-}"
}

[ $# -gt 0 ] || usage
target=$1
shift
case $target in
  benchmarks | syscalls | instructions | dos | survey | image | damaged) "$target" "$@" ;;
  *) usage ;;
esac
