#!/usr/bin/env bash
# Makes the DOS programs' floppy: a 1.44 MB FAT image holding KORVO.EXE, KDRIVE.EXE and
# README.TXT, the last turned from UTF-8 into code page 437 with CR LF line ends.
#   scripts/dos-floppy.sh IMAGE README KORVO.EXE KDRIVE.EXE
# The build runs it (target korvo_floppy, build/korvo-dos.img); needs mtools and iconv.
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: $0 IMAGE README KORVO.EXE KDRIVE.EXE" >&2
  exit 2
fi
image=$1 readme=$2 korvo=$3 kdrive=$4
for tool in mformat mcopy iconv; do
  command -v "$tool" >/dev/null || { echo "$0: no $tool (scripts/install-deps.sh floppy)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# iconv stops at a character that code page 437 lacks, so the build fails rather than
# writing a question mark in its place.
iconv -f UTF-8 -t CP437 "$readme" | sed 's/\r$//; s/$/\r/' > "$work/README.TXT"
touch -r "$readme" "$work/README.TXT"

# A fixed serial number, so that two builds of the same programs differ only in dates.
mformat -i "$work/floppy.img" -C -f 1440 -v KORVO -N 4B4F5256 ::
mcopy -i "$work/floppy.img" -m "$korvo" ::KORVO.EXE
mcopy -i "$work/floppy.img" -m "$kdrive" ::KDRIVE.EXE
mcopy -i "$work/floppy.img" -m "$work/README.TXT" ::README.TXT
mv "$work/floppy.img" "$image"
