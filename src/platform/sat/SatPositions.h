// Where ZELK_BUS=sat (without a list) puts the ATA disks it finds, as a PC of the time had them
// cabled. A disk on an IDE channel -- behind a PCI function of class 0101h (IDE interface): a
// PATA controller, or SATA in legacy IDE mode under libata -- takes the position it is cabled
// to, 2 x channel + device: the channel is the controller's first or second ATA port, the device
// the SCSI target id (libata gives the master 0, the slave 1). Every other ATA disk (AHCI ports,
// USB bridges, a third channel) fills the free positions in the order of its SCSI address
// host:channel:id:lun, and so does an IDE disk whose position an earlier one took (a second IDE
// controller). Never by the kernel's names: sda, sdb... come in the order the disks were probed,
// and on a PIIX the slave may be sda.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <vector>

#include "platform/sat/SatOpen.h"

namespace sat {

struct ScsiAddress {
    unsigned Host = 0, Channel = 0, Target = 0, Lun = 0;
    auto operator<=>(const ScsiAddress&) const = default;
};

// Where a disk sits, as sysfs tells it.
struct DiskPlace {
    ScsiAddress Address;
    unsigned AtaPort = 0;     // N of the kernel's ataN; 0 for a disk libata does not drive
    int CabledPosition = -1;  // 0..3 on an IDE channel, -1 elsewhere
    bool Usb = false;
};

// The place of the SCSI device whose sysfs directory is `scsiDevice` (with every symlink
// followed, "/sys/devices/pci0000:00/0000:00:01.1/ata1/host0/target0:0:1/0:0:1:0"); none for a
// directory that is not a SCSI device's.
std::optional<DiskPlace> PlaceOf(const DeviceHost& host, const std::string& scsiDevice);

// For the user: "ata1.01 primary slave", "ata5.00", "scsi 6:0:0:0 USB".
std::string PlaceText(const DiskPlace& place);

// The position (0..3) of each disk, -1 for those left without one (more than four).
std::vector<int> ChoosePositions(const std::vector<DiskPlace>& disks);

}  // namespace sat
