#!/usr/bin/env bash
# Builds Korvo and passes every test: once plainly, once under AddressSanitizer and
# UndefinedBehaviorSanitizer, then fuzzes the readers of outside input for a bounded time
# (KORVO_FUZZ_SECONDS per target, 60 by default; 0 leaves the fuzzing out).
# Installs what the tests need when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev \
  genisoimage fuseiso fuse3 tmux strace util-linux clang libclang-rt-14-dev dosbox \
  qemu-system-x86 linux-image-amd64 busybox-static cpio kmod binutils libsgutils2-dev python3 \
  sg3-utils wodim libcdio-utils

jobs=$(nproc)
passed=0
failed=0
for variant in plain sanitize; do
  dir=build-test-$variant
  flag=OFF
  [ "$variant" = sanitize ] && flag=ON
  echo "== $variant build"
  cmake -S . -B "$dir" -DKORVO_SANITIZE=$flag -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== $variant tests"
  summary="$dir/ctest-summary.txt"
  status=0
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 900) | tee "$summary" || status=$?
  total=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$summary" | tail -n 1)
  if [ -n "$total" ]; then
    failed=$((failed + ${total% *}))
    passed=$((passed + ${total#* } - ${total% *}))
  fi
  if [ "$status" -ne 0 ]; then
    echo "tests: $passed passed, $failed failed"
    exit "$status"
  fi
done

seconds=${KORVO_FUZZ_SECONDS:-60}
if [ "$seconds" -gt 0 ]; then
  echo "== fuzzing"
  scripts/fuzz.sh "$seconds"
fi
echo "tests: $passed passed, $failed failed"
