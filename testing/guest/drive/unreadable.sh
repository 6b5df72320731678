# korvo-drive in the guest on a disc whose sectors 3000 and 3001 cannot be read (faults.conf).
korvo-drive --zone-size 8 --json /work/unreadable.json >/out/unreadable.txt 2>&1
echo "exit $?" >>/out/unreadable.txt
cp /work/unreadable.json /out/unreadable.json
