# Two drives, both mounted.
mount_disc 0
mount_disc 1
korvo_run two_drives
