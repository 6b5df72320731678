#!/usr/bin/env bash
# Builds Korvo and passes every test: once plainly, once under AddressSanitizer and
# UndefinedBehaviorSanitizer, then fuzzes the readers of outside input for a bounded time
# (KORVO_FUZZ_SECONDS per target, 60 by default; 0 leaves the fuzzing out).
#   scripts/test.sh --quick   one plain build of the programs and their unit and host tests
#                             (ctest -L 'unit|host'): no sanitizers, guests, DOSBox or fuzzing
# Installs what the tests need when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
quick=
case "${1:-}" in
  --quick) quick=yes ;;
  '') ;;
  *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac
if [ -n "$quick" ]; then
  scripts/install-deps.sh build sample mount tests packaging
else
  scripts/install-deps.sh build sample mount tests packaging dos floppy guests maps fuzz bench browser fresh
fi

jobs=$(nproc)
test_jobs=$jobs
passed=0
failed=0
# ctest in build folder $1 with the arguments after it; adds its counts to the totals.
run_ctest() {
  local dir=$1
  shift
  local summary="$dir/ctest-summary.txt"
  local status=0
  (cd "$dir" && ctest --output-on-failure -j"$test_jobs" --timeout 900 "$@") | tee "$summary" || status=$?
  local total
  total=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$summary" | tail -n 1)
  if [ -n "$total" ]; then
    failed=$((failed + ${total% *}))
    passed=$((passed + ${total#* } - ${total% *}))
  fi
  if [ "$status" -ne 0 ]; then
    echo "tests: $passed passed, $failed failed"
    exit "$status"
  fi
}

if [ -n "$quick" ]; then
  dir=build-test-quick
  echo "== quick build"
  # Optimised a little and without debug information: it builds in two thirds of the time.
  cmake -S . -B "$dir" -DKORVO_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Quick -DCMAKE_CXX_FLAGS_QUICK=-O1 >/dev/null
  cmake --build "$dir" -j"$jobs" --target korvo_quick_tests
  # Most unit and host tests wait on a real program or its files: twice as many as there are
  # cores. (The guests of the whole suite keep one a core: their drives' speeds are measured.)
  test_jobs=$((jobs * 2))
  echo "== unit and host tests"
  run_ctest "$dir" -L 'unit|host'
  echo "tests: $passed passed, $failed failed"
  exit 0
fi

for variant in plain sanitize; do
  dir=build-test-$variant
  flag=OFF
  [ "$variant" = sanitize ] && flag=ON
  echo "== $variant build"
  cmake -S . -B "$dir" -DKORVO_SANITIZE=$flag -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== $variant tests"
  run_ctest "$dir"
done

seconds=${KORVO_FUZZ_SECONDS:-60}
if [ "$seconds" -gt 0 ]; then
  echo "== fuzzing"
  scripts/fuzz.sh "$seconds"
fi
echo "tests: $passed passed, $failed failed"
