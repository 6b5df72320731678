#!/usr/bin/env bash
# Builds the overhead benchmark and runs it: each benchmark of the phase through the Linux
# platform against a plain loop of the same system calls, on a 70,000-byte file in a
# temporary folder, and prints korvo's time over the plain loop's per benchmark.
# Usage: scripts/overhead.sh [repetitions] [Google Benchmark flags...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build bench sample mount
reps=${1:-15}
[ $# -gt 0 ] && shift
dir=build-overhead
cmake -S . -B "$dir" -DKORVO_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j6 --target korvo_overhead_bench >/dev/null
echo "load before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
"$dir/korvo_overhead_bench" --benchmark_repetitions="$reps" \
  --benchmark_enable_random_interleaving=true "$@"
echo "load after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
