# A Ctrl-C during the transfer on a disc with a large file and a drive kept slow (2 requests a
# second): nearly every iteration reads a part of the file not yet cached and waits for the drive.
# The run is in the foreground, as on a terminal; the Ctrl-C comes from beside it.
mount_disc 0
monitor "block_set_io_throttle cd0 0 0 0 2 0 0"
(
  wait_for "performed random access benchmark" /out/break_slow.screen 120
  sleep 2
  pid=$(pidof korvo)
  start=$EPOCHREALTIME
  kill -INT "$pid"
  i=0
  while kill -0 "$pid" 2>/dev/null && [ $i -lt 200 ]; do usleep 50000; i=$((i + 1)); done
  end=$EPOCHREALTIME
  kill -0 "$pid" 2>/dev/null && kill -9 "$pid"
  # Milliseconds from the Ctrl-C to the end of the run.
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%d\n", (e - s) * 1000 }' >/out/break_slow.took
) &
breaker=$!
korvo_run break_slow
wait "$breaker"
