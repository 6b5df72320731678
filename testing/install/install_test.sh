#!/usr/bin/env bash
# Korvo as a user installs it, checked from the outside.
#   install_test.sh tree BUILD WORK VERSION DOCS   `DESTDIR=WORK/root cmake --install BUILD`
#   install_test.sh deb  BUILD WORK VERSION DOCS   the .deb made by CPack, installed on this
#                                                   machine with dpkg -i, then dpkg -r
#   install_test.sh lint BUILD WORK VERSION DOCS   the .deb made by CPack, as lintian and
#                                                   readelf see it; nothing installed
# DOCS: the names of the documents installed beside README.md, as one word list.
# Exit 0 passed, 1 failed, 77 skipped (with the reason on the last line).
set -uo pipefail
mode=$1 build=$2 work=$3 version=$4 docs=$5
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
skip() {
  echo "skipped: $*"
  exit 77
}
finish() {
  if [ "$failures" -eq 0 ]; then
    echo "passed"
    exit 0
  fi
  echo "$failures checks failed"
  exit 1
}

# Every file that belongs under PREFIX, sorted: the programs, the pages, the documents, and
# nothing of the tests.
expected_files() {
  local prefix=$1
  {
    echo "$prefix/bin/korvo"
    echo "$prefix/bin/korvo-drive"
    echo "$prefix/share/man/man1/korvo.1.gz"
    echo "$prefix/share/man/man1/korvo-drive.1.gz"
    for doc in $docs; do echo "$prefix/share/doc/korvo/$doc"; done
  } | LC_ALL=C sort
}

# The two lines of the list that differ, if any.
same_list() {
  local what=$1 want=$2 got=$3
  if [ "$want" != "$got" ]; then
    fail "$what: want < got >"
    diff <(echo "$want") <(echo "$got") | sed 's/^/    /'
  fi
}

# Both programs in bin answer --version in the GNU form, and make no file in doing so.
check_version() {
  local bin=$1 program out status
  for program in korvo korvo-drive; do
    out=$(cd "$work/empty" && "$bin/$program" --version 2>&1)
    status=$?
    [ "$status" -eq 0 ] || fail "$program --version exited $status"
    [ "${out%%$'\n'*}" = "$program (Korvo) $version" ] ||
      fail "$program --version said \"${out%%$'\n'*}\", not \"$program (Korvo) $version\""
  done
  [ -z "$(ls -A "$work/empty")" ] || fail "--version left files: $(ls -A "$work/empty")"
}

# man finds the page where it was put and shows its NAME line first; with a MANPATH given,
# only there.
check_man() {
  local want=$1 envs=(-u MANPATH) got shown
  [ -n "${2:-}" ] && envs=("MANPATH=$2")
  got=$(env "${envs[@]}" man -w korvo-drive 2>&1)
  [ "$got" = "$want" ] || fail "man -w korvo-drive gave \"$got\", not \"$want\""
  shown=$(env "${envs[@]}" MANPAGER=cat MANWIDTH=80 man korvo-drive 2>&1 | sed -n '/^NAME/{n;p;q}' | tr -s ' ')
  case "$shown" in
    *"korvo-drive - test optical drives"*) ;;
    *) fail "man korvo-drive shows no NAME line, but \"$shown\"" ;;
  esac
}

tree_test() {
  rm -rf "$work"
  mkdir -p "$work/empty"
  if ! DESTDIR="$work/root" cmake --install "$build" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    fail "cmake --install $build"
    finish
  fi
  local prefix got
  prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
  got=$(cd "$work/root" && find . ! -type d | sed 's|^\.||' | LC_ALL=C sort)
  same_list "files under DESTDIR" "$(expected_files "$prefix")" "$got"
  for program in korvo korvo-drive; do
    [ -x "$work/root$prefix/bin/$program" ] || fail "$prefix/bin/$program is not executable"
  done
  check_version "$work/root$prefix/bin"
  if command -v man >/dev/null; then
    check_man "$work/root$prefix/share/man/man1/korvo-drive.1.gz" "$work/root$prefix/share/man"
  else
    echo "man is not installed: the pages are not looked up"
  fi
  finish
}

# The .deb made by CPack from the build, in $work: its path in $deb.
make_package() {
  rm -rf "$work"
  mkdir -p "$work/empty"
  if ! cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    fail "cpack"
    finish
  fi
  deb="$work/korvo_${version}_$(dpkg --print-architecture).deb"
  if [ ! -f "$deb" ]; then
    fail "no $(basename "$deb") made; there is: $(cd "$work" && ls ./*.deb 2>/dev/null)"
    finish
  fi
  echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
}

# What lintian says of the package may name only these tags, each with its reason (lintian -I
# shows the info tags, --pedantic the pedantic ones; errors and warnings never stay):
# - hardening-no-fortify-functions [usr/bin/korvo-drive]: korvo-drive is built with
#   _FORTIFY_SOURCE=2 (the fortified __openat_2 is among its symbols), but each call that it
#   could check, read(fd, chunk, sizeof chunk) and the like, is proven safe when compiled, so
#   no __*_chk call is left for lintian to find.
# - spelling-error-in-binary informations information [usr/bin/korvo]: "loading units
#   informations", a status line of korvo's run, whose texts stay as they are.
allowed_tags=(
  "I: korvo: hardening-no-fortify-functions [usr/bin/korvo-drive]"
  "I: korvo: spelling-error-in-binary informations information [usr/bin/korvo]"
)

lint_test() {
  for tool in cpack dpkg dpkg-deb dpkg-shlibdeps lintian readelf; do
    command -v $tool >/dev/null || skip "$tool is not installed"
  done
  local deb
  make_package
  local said status
  said=$(lintian -I -E --pedantic --tag-display-limit 0 --fail-on error,warning "$deb" 2>&1)
  status=$?
  echo "lintian -I -E --pedantic:"
  echo "$said" | sed 's/^/    /'
  [ "$status" -eq 0 ] || [ "$status" -eq 2 ] || fail "lintian itself failed (exit $status)"
  local line allowed known
  while IFS= read -r line; do
    [[ "$line" =~ ^[EWIPXO]:\  ]] || continue
    known=
    for allowed in "${allowed_tags[@]}"; do [ "$line" = "$allowed" ] && known=yes; done
    [ -n "$known" ] || fail "lintian: $line"
  done <<<"$said"

  # What lintian does not look at: the stack protector; and the changelog's newest entry is
  # this version's.
  local root="$work/unpacked" program
  dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
  for program in korvo korvo-drive; do
    [[ "$(readelf --dyn-syms -W "$root/usr/bin/$program")" == *" __stack_chk_fail"* ]] ||
      fail "$program calls no __stack_chk_fail: built without the stack protector"
  done
  local newest
  newest=$(gzip -dc "$root/usr/share/doc/korvo/changelog.gz" | head -n 1)
  [[ "$newest" == "korvo ($version) "* ]] ||
    fail "the changelog's newest entry is \"$newest\", not one of version $version: cmake/debian/changelog.in wants an entry"
  finish
}

# dpkg answers at once when another apt or dpkg holds its lock: wait for that one.
dpkg_waiting() {
  local out tries=0
  while :; do
    out=$("$@" 2>&1) && { echo "$out"; return 0; }
    if ! grep -q "lock" <<<"$out" || [ $tries -ge 60 ]; then
      echo "$out"
      return 1
    fi
    tries=$((tries + 1))
    sleep 5
  done
}

installed_here=
cleanup() {
  [ -n "$installed_here" ] || return 0
  if dpkg-query -W korvo >/dev/null 2>&1; then
    echo "cleaning up: dpkg --purge korvo"
    dpkg_waiting dpkg --purge korvo >/dev/null || echo "cleaning up failed: korvo is still installed"
  fi
}

deb_test() {
  [ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
  for tool in dpkg dpkg-deb dpkg-query cpack man flock; do
    command -v $tool >/dev/null || skip "$tool is not installed"
  done
  # One package test at a time on this machine, from whichever work tree.
  local lock_dir=/run/lock
  [ -d "$lock_dir" ] || lock_dir=/tmp
  exec 9>"$lock_dir/korvo-deb-test.lock"
  flock -w 300 9 || skip "another package test held the lock for 5 minutes"
  # A dpkg set to leave out manual pages or documents (as slim images are) installs a
  # package without them.
  local excluded
  excluded=$(cat /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/* 2>/dev/null | grep -E '^path-exclude[= ]+/usr/share/(man|doc)' | head -n 1)
  [ -z "$excluded" ] || skip "dpkg is set to leave out what the package holds: $excluded"
  if dpkg-query -W korvo >/dev/null 2>&1; then
    skip "a package korvo is known to dpkg already ($(dpkg-query -W -f='${Status}' korvo)): not touched"
  fi

  local deb
  make_package

  # What is in it: exactly the files, with their modes and owners.
  local listing files modes
  listing=$(dpkg-deb -c "$deb")
  echo "$listing"
  files=$(awk '$1 !~ /^d/ {print substr($6, 2)}' <<<"$listing" | LC_ALL=C sort)
  same_list "files in the package" "$(expected_files /usr)" "$files"
  modes=$(awk '$1 !~ /^d/ && !(($6 ~ /\/bin\// && $1 == "-rwxr-xr-x") || ($6 !~ /\/bin\// && $1 == "-rw-r--r--")) ||
               $2 != "root/root"' <<<"$listing")
  [ -z "$modes" ] || fail "modes or owners: $modes"
  [ "$(dpkg-deb -f "$deb" Package)" = korvo ] || fail "Package: $(dpkg-deb -f "$deb" Package)"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version: $(dpkg-deb -f "$deb" Version)"
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  grep -q "libsgutils2" <<<"$depends" || fail "the dependency on libsgutils2 is not stated: \"$depends\""

  # Nothing of the machine is overwritten, nor removed after: a file there already ends the test.
  local file new_dirs=()
  for file in $files; do
    [ ! -e "$file" ] || skip "$file is on this machine already: not overwritten"
  done
  if env -u MANPATH man -w korvo-drive >/dev/null 2>&1; then
    skip "man finds a page korvo-drive on this machine already: $(env -u MANPATH man -w korvo-drive)"
  fi
  for dir in $(awk '$1 ~ /^d/ {print substr($6, 2)}' <<<"$listing"); do
    [ -d "$dir" ] || new_dirs+=("${dir%/}")
  done

  installed_here=yes
  trap cleanup EXIT
  trap 'exit 130' INT TERM HUP
  if ! dpkg_waiting dpkg -i "$deb"; then
    fail "dpkg -i $(basename "$deb")"
    finish
  fi
  check_version /usr/bin
  check_man /usr/share/man/man1/korvo-drive.1.gz
  local owned
  owned=$(dpkg -L korvo | LC_ALL=C sort)

  if ! dpkg_waiting dpkg -r korvo; then
    fail "dpkg -r korvo"
    finish
  fi
  for file in $owned; do
    [ -d "$file" ] && continue
    [ ! -e "$file" ] || fail "$file is left after dpkg -r"
  done
  for dir in "${new_dirs[@]}"; do
    [ ! -e "$dir" ] || fail "the folder $dir is left after dpkg -r"
  done
  if dpkg-query -W korvo >/dev/null 2>&1; then
    local status
    status=$(dpkg-query -W -f='${Status}' korvo)
    [ "$status" = "unknown ok not-installed" ] || fail "dpkg still knows korvo: $status"
  fi
  if env -u MANPATH man -w korvo-drive >/dev/null 2>&1; then
    fail "man still finds korvo-drive: $(env -u MANPATH man -w korvo-drive)"
  fi
  installed_here=
  finish
}

case "$mode" in
  tree) tree_test ;;
  deb) deb_test ;;
  lint) lint_test ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
