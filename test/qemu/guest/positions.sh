# ZELK_BUS=sat without a list on ata_piix: the positions ZELK chooses by the cabling, whatever
# names the kernel gave. Drives: 0:0:1:0 the maker drive (primary slave), 1:0:0:0 another
# supplier's drive (secondary master), 1:0:1:0 a disk that stands for the boot medium (secondary
# slave); the primary master is empty. The disk standing for the boot medium is mounted for the
# first run and named by ZELK_BOOT_MEDIUM for the second; marker commands around each run show
# in QEMU's trace that it received nothing from ZELK.
. /scenarios/lib.sh
wait_devices 0:0:1:0 1:0:0:0 1:0:1:0
medium=$(scsi_node 1:0:1:0 block)
scsi_names
mkdosfs "$medium" >/dev/null && mkdir -p /mnt && mount -t msdos "$medium" /mnt || echo "ZELK-QEMU-INIT: cannot mount $medium"
mark "$medium"
zrun mounted sat "" 200d
mark "$medium"
umount /mnt
mark "$medium"
zrun boot-medium sat "" "" env ZELK_BOOT_MEDIUM="$medium"
mark "$medium"
