# korvo-drive in the guest on two virtio-SCSI drives with a disc each; sr0 is unplugged from
# the monitor while its zones are read, and sr1 is tested after it all the same. First what
# the peers say of both, for the identity in unplugged.json.
. /scenario/peers.sh
run_peers /dev/sr0 /dev/sr1
korvo-drive --zone-size 4 --json /work/unplugged.json >/out/unplugged.txt 2>&1 &
pid=$!
wait_for "first access" /out/unplugged.txt 60
sleep 1
monitor "device_del dev0"
wait $pid
echo "exit $?" >>/out/unplugged.txt
cp /work/unplugged.json /out/unplugged.json
