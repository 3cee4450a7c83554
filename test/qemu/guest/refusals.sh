# The pass-through answers (probe.sh), then what the SAT backend refuses, in one boot. Drives:
# 0:0:0:0 a free disk (probed first), 0:0:1:0 a disk mounted here, 1:0:0:0 an ATAPI device,
# 1:0:1:0 a disk whose first partition is active swap. A marker command before and after each
# refused run shows in QEMU's trace that the disk received nothing from ZELK.
. /scenarios/probe.sh
wait_devices 0:0:1:0 1:0:1:0
free=$(scsi_node 0:0:0:0 block)
free_sg=$(scsi_node 0:0:0:0 scsi_generic)
mounted=$(scsi_node 0:0:1:0 block)
mounted_sg=$(scsi_node 0:0:1:0 scsi_generic)
atapi=$(scsi_node 1:0:0:0 scsi_generic)
swap=$(scsi_node 1:0:1:0 block)
mkdosfs "$mounted" >/dev/null && mkdir -p /mnt && mount -t msdos "$mounted" /mnt || echo "ZELK-QEMU-INIT: cannot mount $mounted"
mkswap "${swap}1" >/dev/null && swapon "${swap}1" || echo "ZELK-QEMU-INIT: cannot swap on ${swap}1"
echo "ZELK-QEMU-DEVICES free=$free free_sg=$free_sg mounted=$mounted mounted_sg=$mounted_sg atapi=$atapi swap=$swap"
refused() { # NAME DISK BUS [PROGRAM...]
  name=$1 disk=$2 bus=$3
  shift 3
  mark "$disk"
  zrun "$name" "$bus" S,Q "" "$@"
  mark "$disk"
}
refused mounted "$mounted" "sat:$mounted"
refused mounted-sg "$mounted" "sat:$mounted_sg"
refused swap-disk "$swap" "sat:$swap"
refused swap-partition "$swap" "sat:${swap}1"
refused twice "$free" "sat:$free,-,$free_sg"
refused no-rawio "$free" "sat:$free" /no_rawio
refused atapi "$atapi" "sat:$atapi"
