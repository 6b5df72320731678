#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz, replays the regression inputs, then
# fuzzes every target for a bounded time. Fails when any target crashed, leaked or broke
# one of its checks; the input that did it is in build-fuzz/artifacts/<target>/. The targets
# fuzz side by side, one a core.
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
fuzzing=()
for target in "${targets[@]}"; do
  regression=fuzz/corpus/$target
  mkdir -p "$regression" "$dir/corpus/$target" "$dir/artifacts/$target/" "$dir/logs"
  echo "== $target: replaying $regression"
  if "$dir/$target" -runs=0 "$regression"; then fuzzing+=("$target"); else failed+=("$target"); fi
done

# Each fuzzer runs on one core: as many at once as there are cores, so that the fuzzing takes
# its seconds a round, not a target.
fuzz() {
  local target=$1
  # New inputs land in the first folder only, so the committed ones stay as they are. The
  # fuzzer's running commentary goes to a file; its last lines are shown.
  local status=0
  "$dir/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/$target/" "$dir/corpus/$target" "fuzz/corpus/$target" \
    >"$dir/logs/$target.log" 2>&1 || status=$?
  echo "$status" >"$dir/logs/$target.status"
}
cores=$(nproc)
running=0
for target in "${fuzzing[@]}"; do
  echo "== $target: fuzzing for $seconds s"
  rm -f "$dir/logs/$target.status"
  if [ "$running" -ge "$cores" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz "$target" &
  running=$((running + 1))
done
wait || true
for target in "${fuzzing[@]}"; do
  echo "== $target"
  tail -n 12 "$dir/logs/$target.log"
  [ "$(cat "$dir/logs/$target.status" 2>/dev/null)" = 0 ] || failed+=("$target")
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "== crashed: ${failed[*]} (inputs in $dir/artifacts/)"
  exit 1
fi
echo "== no crash in ${targets[*]}"
