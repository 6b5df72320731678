#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz, replays the regression inputs, then
# fuzzes each target in turn for a bounded time. Fails when any target crashed, leaked or broke
# one of its checks; the input that did it is in build-fuzz/artifacts/<target>/.
# Usage: scripts/fuzz.sh [seconds per target, default 60] [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(mountinfo_fuzz cdrom_info_fuzz volume_fuzz beneath_fuzz wildcard_fuzz
  document_reader_fuzz map_reader_fuzz)
scripts/install-deps.sh build fuzz

dir=build-fuzz
cmake -S . -B "$dir" -DKORVO_FUZZ=ON -DKORVO_TESTS=OFF -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"

# The targets' scratch files go here, not beside anyone else's.
export TMPDIR=$PWD/$dir/tmp
mkdir -p "$TMPDIR"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for target in "${targets[@]}"; do
  regression=fuzz/corpus/$target
  work=$dir/corpus/$target
  artifacts=$dir/artifacts/$target/
  mkdir -p "$regression" "$work" "$artifacts"
  echo "== $target: replaying $regression"
  if ! "$dir/$target" -runs=0 "$regression"; then
    failed+=("$target")
    continue
  fi
  echo "== $target: fuzzing for $seconds s"
  # New inputs land in the first folder only, so the committed ones stay as they are. The
  # fuzzer's running commentary goes to a file; its last lines are shown.
  log=$dir/logs/$target.log
  mkdir -p "$dir/logs"
  "$dir/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts" "$work" "$regression" >"$log" 2>&1 || failed+=("$target")
  tail -n 12 "$log"
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "== crashed: ${failed[*]} (inputs in $dir/artifacts/)"
  exit 1
fi
echo "== no crash in ${targets[*]}"
