# ZELK through the SAT backend on the kernel's own ata_piix: the ports scenarios that can be
# expressed through SAT, in one boot. Drives: 0:0:0:0 another supplier's, 0:0:1:0 an unsupported
# model, 1:0:0:0 the maker drive, 1:0:1:0 a second maker drive. smartctl -i reads each of them.
. /scenarios/lib.sh
wait_devices 0:0:0:0 0:0:1:0 1:0:0:0 1:0:1:0
other=$(scsi_node 0:0:0:0 block)
unsupported=$(scsi_node 0:0:1:0 scsi_generic)
maker=$(scsi_node 1:0:0:0 block)
second=$(scsi_node 1:0:1:0 scsi_generic)
echo "ZELK-QEMU-DEVICES other=$other unsupported=$unsupported maker=$maker second=$second"
zrun other "sat:$other" S,Q ""
zrun absent-master "sat:-,$other" S,Q ""
zrun unsupported "sat:$unsupported" S,Q ""
mark "$maker"
zrun maker "sat:$maker" S,Q ""
mark "$maker"
zrun scan "sat:$other,,-,$second" "" 200d
for disk in other unsupported maker second; do
  eval node=\$$disk
  smartctl -i "$node" >/tmp/smartctl 2>&1
  section SMARTCTL $disk /tmp/smartctl
done
zrun identity "sat:$other,$unsupported,$maker,$second" "" 200d
