#!/usr/bin/env bash
# Builds the survey benchmark and runs it: korvo's walk of a medium (through the Linux platform
# and the survey) against a bare breadth-first walker on the same trees in a temporary folder,
# warm, each walk a process of its own. Prints the time ratio and both peak memories.
# Usage: scripts/survey-overhead.sh [repetitions]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
reps=${1:-9}
dir=build-overhead
cmake -S . -B "$dir" -DKORVO_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j6 --target korvo_survey_bench >/dev/null
echo "temporary folder on: $(df -T "${TMPDIR:-/tmp}" | awk 'NR == 2 {print $2}')"
echo "load before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
"$dir/korvo_survey_bench" "$reps"
echo "load after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
