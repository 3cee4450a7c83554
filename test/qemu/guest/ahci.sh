# On the ICH9's AHCI (ahci): the pass-through answers (probe.sh), then ZELK through SAT, last
# with the positions ZELK chooses itself (ZELK_BUS=sat). Drives: port 0 the probed disk, port 1
# an ATAPI device, port 2 another supplier's drive, port 3 a maker drive.
. /scenarios/probe.sh
wait_devices 2:0:0:0 3:0:0:0
other=$(scsi_node 2:0:0:0 block)
second=$(scsi_node 3:0:0:0 scsi_generic)
echo "ZELK-QEMU-DEVICES other=$other second=$second"
zrun other "sat:$other" S,Q ""
zrun scan "sat:$other,-,-,$second" "" 200d
scsi_names
zrun auto sat "" 200d
