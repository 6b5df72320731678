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
