# A Ctrl-C during the raw read of a drive that answers slowly (4 requests a second) while the
# page cache is dropped every 0.1 s, so that each iteration waits for the drive.
mount_disc 0
monitor "block_set_io_throttle cd0 0 0 0 4 0 0"
korvo_start break_slow
wait_for "starting benchmarks" /out/break_slow.screen
wait_open "$KORVO_PID" SAMPLES.DAT
start_dropping
sleep 2
start=$EPOCHREALTIME
kill -INT "$KORVO_PID"
i=0
while kill -0 "$KORVO_PID" 2>/dev/null && [ $i -lt 200 ]; do usleep 50000; i=$((i + 1)); done
end=$EPOCHREALTIME
kill -0 "$KORVO_PID" 2>/dev/null && kill -9 "$KORVO_PID"
stop_dropping
korvo_finish break_slow
# Milliseconds from the Ctrl-C to the end of the run.
awk -v s="$start" -v e="$end" 'BEGIN { printf "%d\n", (e - s) * 1000 }' >/out/break_slow.took
