# A disc in the drive but not mounted; then mounted and ejected before the run.
korvo_run unmounted
mount_disc 0
monitor "eject -f cd0"
korvo_run ejected
