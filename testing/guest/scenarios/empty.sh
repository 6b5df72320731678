# A drive without a disc, its tray shut; then with its tray open.
korvo_run empty
monitor "eject -f cd0"
korvo_run tray_open
