#!/usr/bin/env bash
# Korvo's own cost per benchmark iteration on DOS: KORBENCH.EXE (the real harness and the DOS
# platform) against BAREBNCH.EXE (the same INT 21h calls, timer readings and pause, nothing
# else), run in turn in one DOSBox session at a fixed cycle rate, on a disc holding a
# 70,000-byte file. Prints per benchmark the emulated time per iteration of each, korvo's extra
# emulated cycles per iteration and korvo's time over the plain loop's. At a fixed rate DOSBox's
# emulated time follows the instructions run and its fixed delay per port access, not the
# host's load, so repeated pairs agree closely.
# Usage: scripts/dos-overhead.sh [pairs, default 5] [cycles per millisecond, default 300000]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build sample dos
pairs=${1:-5}
cycles=${2:-300000}
dir=build-dos-overhead
cmake -S . -B "$dir" -DKORVO_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$(nproc)" --target korvo_dos_bench_tools >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvo-dos-overhead.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/c" "$scratch/e" "$scratch/disc"
head -c 70000 /dev/zero | tr '\0' 'k' > "$scratch/disc/BENCH.BIN"
genisoimage -quiet -V BENCH -o "$scratch/bench.iso" "$scratch/disc"
cp "$dir/KORBENCH.EXE" "$dir/BAREBNCH.EXE" "$scratch/e/"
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
echo "DOSBox at cycles=fixed $cycles, $pairs pairs; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
HOME="$scratch" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 1800 \
  dosbox -conf "$scratch/dosbox.conf" >"$scratch/dosbox.log" 2>&1
missing=0
for ((i = 1; i <= pairs; i++)); do
  for f in K B; do [ -s "$scratch/c/$f$i.TXT" ] || missing=1; done
done
if [ "$missing" -ne 0 ]; then
  echo "a tool left no results; DOSBox said:" >&2
  cat "$scratch/dosbox.log" >&2
  exit 1
fi
# Per benchmark: the medians of each tool's counts (1,193,182 a second) and of the pairs'
# ratios.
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
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
