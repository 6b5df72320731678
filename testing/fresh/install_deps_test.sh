#!/usr/bin/env bash
# scripts/install-deps.sh and scripts/packages.txt: every purpose that the tree asks for is in
# the list, every package in it is one that apt knows, a purpose named twice gives its packages
# once, an unknown purpose is refused, and a user who is not root on a machine without sudo is
# told in one line what to run as root (exit 1).
#   testing/fresh/install_deps_test.sh
set -uo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
table=$top/scripts/packages.txt
known=" $(sed -n 's/^\([a-z]*\):.*/\1/p' "$table" | xargs) "

# Each call in the scripts, tests, build and guides, with its purposes up to the end of the
# command (or a closing bracket or quote of the text around it).
while IFS= read -r hit; do
  where=${hit%%:*} rest=${hit#*:}
  rest=${rest#*:}
  words=${rest#*scripts/install-deps.sh}
  words=${words#\"}
  words=${words%%[\`\)\"\'\;\|\&\<\>#]*}
  for word in $words; do
    case $word in
      --list | --missing | '$'* | *'{'* | 'PURPOSE...' | '...') ;;
      *) [[ $known == *" $word "* ]] || fail "$where asks for the purpose '$word', which scripts/packages.txt lacks" ;;
    esac
  done
done < <(cd "$top" && git grep -nE 'scripts/install-deps\.sh"? +[a-z-]' -- scripts testing CMakeLists.txt cmake \
  README.md docs ':!scripts/install-deps.sh' ':!testing/fresh/install_deps_test.sh')

# No script installs packages by itself.
own=$(cd "$top" && git grep -nE 'apt-get (install|update)|apt install' -- scripts testing ':!scripts/install-deps.sh' \
  ':!testing/fresh/install_deps_test.sh')
[ -z "$own" ] || fail "packages installed past scripts/install-deps.sh: $own"

# Every package is one that apt knows, where its lists are there to ask.
# One question for all of them: apt-cache policy gives a block a package it knows.
candidates() {
  apt-cache policy "$@" 2>/dev/null | awk '/^[^ ].*:$/ { name = substr($0, 1, length($0) - 1) }
    /^  Candidate: [0-9]/ { print name }'
}
if [ -n "$(candidates cmake)" ]; then
  mapfile -t all < <("$top/scripts/install-deps.sh" --list $known)
  for pkg in $(printf '%s\n' "${all[@]}" | sort | comm -23 - <(candidates "${all[@]}" | sort)); do
    fail "apt knows no package $pkg"
  done
else
  echo "apt has no package lists here: the packages' names are not checked"
fi

got=$("$top/scripts/install-deps.sh" --list build build tests | sort | uniq -d)
[ -z "$got" ] || fail "--list build build tests names twice: $got"
out=$("$top/scripts/install-deps.sh" no-such-purpose 2>&1)
status=$?
[ "$status" -eq 2 ] || fail "an unknown purpose ended with $status, not 2"
[[ $out == *"no purpose 'no-such-purpose'"*"build"* ]] || fail "an unknown purpose said: $out"

# A user without root or sudo: a copy of the script beside a list with a package no machine
# has, on a PATH without sudo.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch/scripts" "$scratch/bin"
  cp "$top/scripts/install-deps.sh" "$scratch/scripts/"
  printf 'build: korvo-no-such-package bash\n' >"$scratch/scripts/packages.txt"
  for tool in bash env sed awk grep xargs echo tr dirname dpkg-query id; do ln -s "$(type -P "$tool")" "$scratch/bin/$tool"; done
  chmod -R a+rX "$scratch"
  out=$(setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH="$scratch/bin" \
    "$scratch/bin/bash" "$scratch/scripts/install-deps.sh" build 2>&1)
  status=$?
  [ "$status" -eq 1 ] || fail "without root or sudo it ended with $status, not 1: $out"
  want="as root, run: apt-get update && apt-get install --no-install-recommends korvo-no-such-package"
  [[ $out == *"$want" ]] || fail "without root or sudo it said: $out"
  [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "without root or sudo it said more than one line: $out"
else
  echo "not root: a user without sudo is not tried"
fi
[ "$failures" -eq 0 ] && echo "install-deps.sh and its list hold"
exit $((failures > 0))
