# Helpers for the scenarios, sourced by the guest's init. Fd 7 is the line to the host.

# A QEMU monitor command; @N@ names the Nth disc image given to the harness.
monitor() {
  echo "@@mon $*" >&7
  read -r _ack <&7
}

send_file() {
  echo "@@file $2" >&7
  base64 "$1" >&7
  echo "@@end" >&7
}

# run_as USER COMMAND...: player is in no group with the drives, cdromuser is in cdrom.
# busybox's setpriv has no --reuid; its su (run by root, no password) takes the groups that
# /etc/group gives the user, and passes the words on untouched.
run_as() {
  _user=$1
  shift
  su -p -s /bin/sh -c 'exec "$0" "$@"' -- "$_user" "$@"
}

# wait_for TEXT FILE [SECONDS]
wait_for() {
  _n=$(( ${3:-60} * 20 ))
  while [ $_n -gt 0 ]; do
    grep -qF -- "$1" "$2" 2>/dev/null && return 0
    usleep 50000
    _n=$((_n - 1))
  done
  echo "wait_for: no '$1' in $2" >&2
  return 1
}

# wait_open PID NAME [SECONDS]: until the process has a file whose path ends in NAME open.
wait_open() {
  _n=$(( ${3:-60} * 100 ))
  while [ $_n -gt 0 ]; do
    ls -l /proc/"$1"/fd 2>/dev/null | grep -q -- "$2\$" && return 0
    usleep 10000
    _n=$((_n - 1))
  done
  echo "wait_open: $1 never opened $2" >&2
  return 1
}

# korvo_folder NAME: a fresh folder /work/NAME for a run; the kernel's messages from here on
# are the run's.
korvo_folder() {
  dmesg -c >/dev/null
  mkdir -p "/work/$1"
  chmod 777 "/work/$1"
}

# korvo_collect NAME RC: /out/NAME.log, NAME.rc and NAME.kernel.
korvo_collect() {
  echo "$2" >"/out/$1.rc"
  [ -f "/work/$1/korvo001.txt" ] && cp "/work/$1/korvo001.txt" "/out/$1.log"
  dmesg >"/out/$1.kernel"
}

# korvo_start NAME [USER]: korvo in a fresh folder /work/NAME, its screen to /out/NAME.screen,
# in the background. KORVO_PID is the process. A shell without job control starts it with
# SIGINT ignored, which the program keeps so: a Ctrl-C needs korvo_run.
korvo_start() {
  korvo_folder "$1"
  cd "/work/$1"
  # The line to the host (fd 7) is not the program's.
  if [ -n "$2" ]; then
    run_as "$2" korvo </dev/null >"/out/$1.screen" 2>&1 7>&- &
  else
    korvo </dev/null >"/out/$1.screen" 2>&1 7>&- &
  fi
  KORVO_PID=$!
  cd /work
}

# korvo_finish NAME: waits for the run started by korvo_start.
korvo_finish() {
  wait "$KORVO_PID"
  korvo_collect "$1" $?
}

# korvo_run NAME [USER]: the same in the foreground, as on a terminal, until it ends.
korvo_run() {
  korvo_folder "$1"
  cd "/work/$1"
  if [ -n "$2" ]; then
    run_as "$2" korvo </dev/null >"/out/$1.screen" 2>&1 7>&-
  else
    korvo </dev/null >"/out/$1.screen" 2>&1 7>&-
  fi
  _rc=$?
  cd /work
  korvo_collect "$1" $_rc
}

# mount_disc N: /dev/srN on /media/cdN, as root.
mount_disc() {
  mkdir -p "/media/cd$1"
  mount -t iso9660 -o ro "/dev/sr$1" "/media/cd$1"
}

# Drops the page cache every 0.1 s until stop_dropping.
start_dropping() {
  ( while :; do echo 3 >/proc/sys/vm/drop_caches; usleep 100000; done ) &
  DROP_PID=$!
}
stop_dropping() { kill "$DROP_PID"; wait "$DROP_PID" 2>/dev/null; true; }
