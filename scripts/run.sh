#!/usr/bin/env bash
# Builds Korvo and runs it once in a fresh scratch folder, then shows the log it left.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake make g++
cmake -S . -B build -DKORVO_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target korvo >/dev/null
scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvo-run.XXXXXX")
root=$(pwd)
(cd "$scratch" && "$root/build/korvo")
echo
for log in "$scratch"/korvo*.txt; do
  [ -e "$log" ] || continue
  echo "The log is $log:"
  echo
  tr -d '\r' < "$log"
done
