# A mounted disc, then the same with the page cache dropped every 0.1 s.
mount_disc 0
korvo_run mounted
start_dropping
korvo_run cache_dropped
stop_dropping
