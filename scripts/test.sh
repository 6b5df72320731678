#!/usr/bin/env bash
# Builds Korvo and passes every test: once plainly, once under AddressSanitizer and
# UndefinedBehaviorSanitizer. Installs what the tests need when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev \
  genisoimage fuseiso fuse3 tmux strace util-linux

jobs=$(nproc)
for variant in plain sanitize; do
  dir=build-test-$variant
  flag=OFF
  [ "$variant" = sanitize ] && flag=ON
  echo "== $variant build"
  cmake -S . -B "$dir" -DKORVO_SANITIZE=$flag -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== $variant tests"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 900)
done
