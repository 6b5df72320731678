# The disc ejected as the raw read opens its file, while its first read waits for the drive
# (kept slow, 2 requests a second): the file was never cached, so every read goes to the drive.
# Then a disc put back and ejected during the random access, whose moves the cache answers.
mount_disc 0
monitor "block_set_io_throttle cd0 0 0 0 2 0 0"
korvo_start eject_raw
wait_for "starting benchmarks" /out/eject_raw.screen
wait_open "$KORVO_PID" SAMPLES.DAT
monitor "eject -f cd0"
korvo_finish eject_raw

umount /media/cd0
monitor "change cd0 @0@"
monitor "block_set_io_throttle cd0 0 0 0 0 0 0"
i=0
until mount_disc 0 2>/dev/null || [ $i -gt 50 ]; do usleep 100000; i=$((i + 1)); done
korvo_start eject_access
wait_for "performed random read benchmark" /out/eject_access.screen
wait_open "$KORVO_PID" SAMPLES.DAT
monitor "eject -f cd0"
korvo_finish eject_access
