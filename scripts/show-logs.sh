#!/usr/bin/env bash
# Shows the logs a run left, as scripts/run.sh and scripts/run-dos.sh end: each one's path,
# then its lines without the CR of their CR LF. A name that is not there (a pattern that
# matched nothing) is passed over.
#   scripts/show-logs.sh LOG...
set -euo pipefail
for log in "$@"; do
  [ -e "$log" ] || continue
  echo "The log is $log:"
  echo
  tr -d '\r' < "$log"
done
