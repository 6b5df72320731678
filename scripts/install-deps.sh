#!/usr/bin/env bash
# Installs the Debian packages that the purposes named need and that are missing; the purposes
# and their packages are in scripts/packages.txt.
#   scripts/install-deps.sh PURPOSE...             e.g. scripts/install-deps.sh build sample
#   scripts/install-deps.sh --list PURPOSE...      only prints the packages, one a line
#   scripts/install-deps.sh --missing PURPOSE...   only prints those not installed
# As a user who is not root, through sudo; without sudo it says what to run as root (exit 1).
set -euo pipefail
table=$(dirname "$0")/packages.txt
print=
case ${1:-} in --list | --missing) print=$1; shift ;; esac
known=$(sed -n 's/^\([a-z]*\):.*/\1/p' "$table" | xargs)
if [ $# -eq 0 ]; then
  echo "usage: $0 [--list|--missing] PURPOSE... (purposes: $known)" >&2
  exit 2
fi
wanted=()
for purpose in "$@"; do
  line=
  [[ $purpose =~ ^[a-z]+$ ]] && line=$(sed -n "s/^$purpose:\([^#]*\).*/\1/p" "$table")
  if [ -z "$line" ]; then
    echo "$0: no purpose '$purpose' in $table (purposes: $known)" >&2
    exit 2
  fi
  read -ra packages <<<"$line"
  wanted+=("${packages[@]}")
done
mapfile -t wanted < <(printf '%s\n' "${wanted[@]}" | awk '!seen[$0]++')
if [ "$print" = --list ]; then
  printf '%s\n' "${wanted[@]}"
  exit 0
fi

missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if [ "$print" = --missing ]; then
  [ ${#missing[@]} -eq 0 ] || printf '%s\n' "${missing[@]}"
  exit 0
fi
[ ${#missing[@]} -eq 0 ] && exit 0
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "$0: missing ${missing[*]}; as root, run: apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi
echo "installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "${missing[@]}" >/dev/null
