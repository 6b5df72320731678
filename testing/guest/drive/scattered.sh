# korvo-drive scanning three discs (run.sh makes them): sr0 192 MiB with 39 unreadable sectors
# 2,500 apart, sr1 the same disc clean, sr2 a clean one of 128 MiB; then the damaged run read
# again and drawn, and compared with the clean one and with the other disc.
. /scenario/drive_lib.sh
# IDE puts sr0 and sr1 on one channel and sr2 on the other, and a channel does one command at
# a time: so sr2 beside sr0.
kd other --scan --json /work/other.json /dev/sr2 &
kd scattered --scan --json /work/scattered.json --svg /work/scattered.svg /dev/sr0
wait
kd clean --scan --json /work/clean.json /dev/sr1
[ -e /work/scattered.svg ] && cp /work/scattered.svg /out/scattered.svg
kd again --report /work/scattered.json
kd against --compare /work/clean.json /work/scattered.json --svg /work/against.svg
[ -e /work/against.svg ] && cp /work/against.svg /out/against.svg
kd different --compare /work/scattered.json /work/other.json
