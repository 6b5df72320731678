#!/usr/bin/env bash
# Counts the system calls of one iteration of each benchmark. The overhead benchmark's probe
# sets up as the benchmark does and runs one benchmark's whole loop once (through korvo, or the
# plain loop for "bare_"); strace -c -f counts it, the probe that only sets up is subtracted,
# and the rest is divided by the benchmark's iteration count. Calls made once per unit or per
# progress line show as small fractions.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build bench counts
dir=build-overhead
cmake -S . -B "$dir" -DKORVO_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j6 --target korvo_overhead_bench >/dev/null
bin=$(pwd)/$dir/korvo_overhead_bench

out=$(mktemp -d "${TMPDIR:-/tmp}/korvo-syscalls.XXXXXX")
trap 'rm -rf "$out"' EXIT
declare -A total=([raw_read]=196000 [random_read]=133000 [random_access]=999000 [transfer]=6000
                  [transfer_drive]=6000 [transfer_folder]=6000)
probes=(none raw_read random_read random_access transfer transfer_drive transfer_folder
        bare_raw_read bare_random_read bare_random_access bare_transfer)
pids=()
for p in "${probes[@]}"; do
  strace -c -f -U name,calls -o "$out/$p" "$bin" --probe="$p" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

for p in "${probes[@]:1}"; do
  n=${total[${p#bare_}]}
  awk -v name="$p" -v n="$n" '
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
