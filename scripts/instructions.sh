#!/usr/bin/env bash
# Counts the user-space instructions of one iteration of each benchmark, korvo against the
# plain loop, with callgrind: the loop's own work, the same figure whatever else the machine
# does. As scripts/syscalls.sh, it runs the overhead benchmark's probes (one benchmark's whole
# loop once, through korvo or the plain loop), takes off the probe that only sets up, and
# divides by the iteration count. With --functions also each probe's costliest functions (their
# own instructions, per iteration); with --keep DIR the callgrind files stay in DIR; --binary
# counts another build of the overhead benchmark (an older commit's, for a before and after).
# Usage: scripts/instructions.sh [--functions] [--keep DIR] [--binary PATH]
set -euo pipefail
cd "$(dirname "$0")/.."
functions= keep= bin=
while [ $# -gt 0 ]; do
  case "$1" in
    --functions) functions=1; shift ;;
    --keep) keep=$2; shift 2 ;;
    --binary) bin=$(realpath "$2"); shift 2 ;;
    *) echo "usage: $0 [--functions] [--keep DIR] [--binary PATH]" >&2; exit 2 ;;
  esac
done
scripts/install-deps.sh build bench counts
if [ -z "$bin" ]; then
  dir=build-overhead
  cmake -S . -B "$dir" -DKORVO_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$dir" -j6 --target korvo_overhead_bench >/dev/null
  bin=$(pwd)/$dir/korvo_overhead_bench
fi

if [ -n "$keep" ]; then
  mkdir -p "$keep"
  out=$keep
else
  out=$(mktemp -d "${TMPDIR:-/tmp}/korvo-instructions.XXXXXX")
  trap 'rm -rf "$out"' EXIT
fi
declare -A total=([raw_read]=196000 [random_read]=133000 [random_access]=999000 [transfer]=6000)
names=(raw_read random_read random_access transfer)
probes=(none)
for n in "${names[@]}"; do probes+=("$n" "bare_$n"); done
pids=()
for p in "${probes[@]}"; do
  valgrind --tool=callgrind --callgrind-out-file="$out/$p.out" "$bin" --probe="$p" \
    >"$out/$p.log" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

# The probe's whole count, from the file's summary line.
instructions() { awk '/^(summary|totals):/ { print $2; exit }' "$out/$1.out"; }
base=$(instructions none)
printf '%-15s %10s %13s %13s %7s\n' "instructions" iterations "korvo/iter" "bare/iter" ratio
for n in "${names[@]}"; do
  k=$(instructions "$n")
  b=$(instructions "bare_$n")
  awk -v name="$n" -v n="${total[$n]}" -v k="$k" -v b="$b" -v base="$base" 'BEGIN {
    kp = (k - base) / n; bp = (b - base) / n
    printf "%-15s %10d %13.1f %13.1f %7.3f\n", name, n, kp, bp, kp / bp }'
done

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

if [ -n "$functions" ]; then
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
fi
