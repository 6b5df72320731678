#!/usr/bin/env bash
# Builds KORVO.EXE and runs it once under DOSBox on the bundled sample disc, in a fresh
# scratch folder mounted as C:, then shows the log it left. With --window (and a display)
# DOSBox shows its screen; otherwise it runs headless and Enter is answered from a file.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
window=
[ "${1:-}" = "--window" ] && window=yes
scripts/install-deps.sh build sample dos
cmake -S . -B build -DKORVO_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target korvo_dos sample_disc >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvo-dos.XXXXXX")
mkdir -p "$scratch/c" "$scratch/e"
cp build/KORVO.EXE "$scratch/e/"
printf '\r\n' > "$scratch/e/ENTER.TXT"
input=" < E:\\ENTER.TXT"
[ -n "$window" ] && input=
testing/dos/dosbox-conf.sh --mount c "$scratch/c" --mount e "$scratch/e" --image d "$root/build/sample.iso" \
  c: "E:\\KORVO.EXE$input" exit > "$scratch/dosbox.conf"
echo "Running KORVO.EXE under DOSBox on the sample disc (about 10 s)..."
if [ -n "$window" ]; then
  HOME="$scratch" dosbox -conf "$scratch/dosbox.conf" >/dev/null 2>&1
else
  HOME="$scratch" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 900 \
    dosbox -conf "$scratch/dosbox.conf" >/dev/null 2>&1
fi
echo
scripts/show-logs.sh "$scratch"/c/KORVO*.TXT
