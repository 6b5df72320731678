# The benchmark boot "damaged" (scripts/overhead.sh damaged): a disc with 1,000 unreadable
# sectors in a row, scanned once as a new user would, timed by the shell.
. /scenario/drive_lib.sh
sleep 2
kd damaged --scan --json /work/damaged.json /dev/sr0
