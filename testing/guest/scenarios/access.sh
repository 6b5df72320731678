# A user outside the cdrom group; then with the label link that udev would make.
mount_disc 0
korvo_run noaccess player
mkdir -p /dev/disk/by-label
ln -s ../../sr0 /dev/disk/by-label/KORVOSAMPLE
korvo_run noaccess_label player
