// ZELK_BUS=sat without a list: which disks take which positions, what is left out and why,
// against a tree of /sys laid out as the kernel lays it out (symlinks into /sys/devices, as the
// QEMU guest showed it) with fake devices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sat/FakeDeviceHost.h"
#include "platform/sat/SatOpen.h"
#include "platform/sat/SatPositions.h"

namespace {

using Kind = sat::DeviceHost::NodeKind;

const std::string kPiix = "/sys/devices/pci0000:00/0000:00:01.1";  // class 0101h: IDE
const std::string kAhci = "/sys/devices/pci0000:00/0000:00:1f.2";  // class 0106h: SATA AHCI
// A USB interface directory under a PCI function that SetUp gives a class of its own. The USB
// tests hang their SCSI hosts below it as host6, host9 and so on, with no ata directory in the
// path.
const std::string kUsb = "/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0";

// IDENTIFY DEVICE data with a model and a serial number (ATA strings, each word high byte first).
std::vector<uint8_t> Identity(const std::string& model, const std::string& serial) {
    // 512 bytes, the 256 words of one IDENTIFY DEVICE block, all zero except the fields set below.
    std::vector<uint8_t> data(512, 0);
    // Packs a string into consecutive 16-bit words with each byte pair swapped (i ^ 1): for
    // put(10, ...) the first character lands at byte 21 and the second at byte 20. resize pads
    // short text with spaces and cuts long text to exactly the field width.
    const auto put = [&](size_t word, size_t words, std::string text) {
        text.resize(2 * words, ' ');
        for (size_t i = 0; i < text.size(); ++i) data[2 * word + (i ^ 1)] = static_cast<uint8_t>(text[i]);
    };
    // The serial fills words 10..19 (20 characters) and the model fills words 27..46 (40
    // characters), both padded with spaces.
    put(10, 10, serial);
    put(27, 20, model);
    data[0] = 0x40;
    return data;
}

// Builds a fake machine under root_. Write and Link lay out files and symlinks, and AddNode
// creates /dev nodes. host_ carries the IDENTIFY data and canned answers for each node, and
// records which sg|block pairs were opened and how many commands were sent.
class SatFindTest : public sattest::DeviceTreeTest {
protected:
    // Every test starts from a machine on which nothing blocks the search. / lives on an NVMe
    // partition (259:1) that no SCSI disk shares, and the swap list holds only its header. The
    // effective capability set is one that RefusedWhereNoDiskCanBeChosenSafely replaces with zeros
    // to take the right away.
    void SetUp() override {
        DeviceTreeTest::SetUp();
        Write("/proc/self/mountinfo", "22 1 259:1 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p1 rw\n");
        Write("/proc/swaps", "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n");
        Write("/proc/self/status", "Name:\tzelk\nCapEff:\t000001ffffffffff\n");
        Write(kPiix + "/class", "0x010180\n");
        Write(kAhci + "/class", "0x010601\n");
        Write("/sys/devices/pci0000:00/0000:00:14.0/class", "0x0c0330\n");
        // Two virtual block devices with no SCSI device behind them. No expected report line names
        // them, so the search must pass over them without a word. dm-0 also serves as the holder
        // of sdd1 in the in-use test.
        for (const char* name : {"loop0", "dm-0"})
            Write(std::string("/sys/devices/virtual/block/") + name + "/dev", "7:0\n");
        Link("/sys/block/loop0", "../devices/virtual/block/loop0");
        Link("/sys/block/dm-0", "../devices/virtual/block/dm-0");
    }

    // The SCSI host directory of libata's port ataN (`portNo` as its port_no says) on a controller.
    std::string AtaHost(const std::string& controller, unsigned ata, unsigned portNo, unsigned host) {
        // ata and portNo may differ. IdeDiskKeepsItsPositionOthersFillTheRest uses ata7 with
        // port_no 2 to show that the channel is taken from port_no.
        Write("/sys/class/ata_port/ata" + std::to_string(ata) + "/port_no", std::to_string(portNo) + "\n");
        return controller + "/ata" + std::to_string(ata) + "/host" + std::to_string(host);
    }
    // A SCSI device H:C:T:L under its host directory, with block device `name` (8:16n) and sg node
    // sg`n`; `partitions` of the disk are name1, name2...
    void ScsiDevice(const std::string& hostDir, const std::string& address, const std::string& name,
                    unsigned n, const std::string& model, int type = 0, int partitions = 0) {
        // Drops the LUN to name the target directory: "1:0:1:0" gives target1:0:1/1:0:1:0 under
        // the host.
        const std::string target = address.substr(0, address.rfind(':'));
        const std::string device = hostDir + "/target" + target + "/" + address;
        const std::string block = device + "/block/" + name;
        // CD/DVD drives (type 5) become 11:n, as srN does. Disks take 8:16n, which leaves 16
        // minors per disk for partitions, so n = 2 gives 8:32.
        const unsigned major = type == 5 ? 11 : 8, minor = type == 5 ? n : 16 * n;
        Write(device + "/type", std::to_string(type) + "\n");
        // Only a disk below an ata directory reports vendor ATA. USB and optical devices report
        // QEMU, which is why their left-out lines read "QEMU Cruzer Blade" and the like.
        Write(device + "/vendor",
              type == 0 && hostDir.find("/ata") != std::string::npos ? "ATA     \n" : "QEMU    \n");
        Write(device + "/model", model + "\n");
        Write(block + "/dev", std::to_string(major) + ":" + std::to_string(minor) + "\n");
        std::filesystem::create_directories(root_ + block + "/holders");
        // From .../H:C:T:L/block/name, three levels up is the target directory, so the link
        // resolves back to the SCSI device directory.
        Link(block + "/device", "../../../" + address);
        // block.substr(4) strips the leading /sys, turning the absolute path into one relative to
        // /sys/block, as the kernel's own links are.
        Link("/sys/block/" + name, ".." + block.substr(4));
        Link("/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor),
             "../.." + block.substr(4));
        AddNode("/dev/" + name, Kind::Block, major, minor);
        for (int p = 1; p <= partitions; ++p) {
            // Partitions follow the disk's minor. With n = 1 the disk is 8:16 and its first
            // partition 8:17, the number the in-use test mounts on /. The major is fixed at 8, so
            // partitions belong only on disks.
            const std::string part = name + std::to_string(p), number = "8:" + std::to_string(minor + p);
            Write(block + "/" + part + "/partition", std::to_string(p) + "\n");
            Write(block + "/" + part + "/dev", number + "\n");
            std::filesystem::create_directories(root_ + block + "/" + part + "/holders");
            Link("/sys/dev/block/" + number, "../.." + block.substr(4) + "/" + part);
            AddNode("/dev/" + part, Kind::Block, 8, minor + p);
        }
        const std::string sg = "sg" + std::to_string(n);
        // The sg node is found through the device's scsi_generic directory. Commands go to
        // /dev/sgN while the block node is the one held, as the Opened pairs show.
        std::filesystem::create_directories(root_ + device + "/scsi_generic/" + sg);
        Write("/sys/class/scsi_generic/" + sg + "/dev", "21:" + std::to_string(n) + "\n");
        AddNode("/dev/" + sg, Kind::Char, 21, n);
    }
    // An ATA disk that answers IDENTIFY DEVICE with its model and serial number.
    void AtaDisk(const std::string& hostDir, const std::string& address, const std::string& name, unsigned n,
                 const std::string& model, const std::string& serial, int partitions = 0) {
        // The SCSI model field keeps 16 characters while IDENTIFY carries the whole model. The
        // drive lines and the more-than-four line show "TALVERO TN60102AY", but the in-use lines
        // show the 16-character sysfs "TALVERO TN60102A".
        ScsiDevice(hostDir, address, name, n, model.substr(0, 16), 0, partitions);
        // Keyed by the block node path, the same key that Answer uses.
        host_->Identity["/dev/" + name] = Identity(model, serial);
    }
    // The NVMe drive the test computer runs from: not SCSI.
    void Nvme() {
        // No SCSI directory lies anywhere on the path and the model sits on the controller. The
        // report can give only that model and the fact that the kernel does not drive the device
        // through SCSI.
        const std::string block = "/sys/devices/pci0000:00/0000:00:1d.0/nvme/nvme0/nvme0n1";
        Write(block + "/dev", "259:0\n");
        Write("/sys/devices/pci0000:00/0000:00:1d.0/nvme/nvme0/model", "NVMEDISK 512\n");
        Link(block + "/device", "../../nvme0");
        Link("/sys/block/nvme0n1", ".." + block.substr(4));
        Link("/sys/dev/block/259:0", "../.." + block.substr(4));
        AddNode("/dev/nvme0n1", Kind::Block, 259, 0);
    }

    // Runs the search on a fresh array of four slots and turns the result into present_, one flag
    // per position that ended up with a transport. descriptions_ and lines_ are emptied first so
    // that nothing from an earlier call in the same test survives.
    bool Find(const std::string& bootMedium, std::string& error) {
        std::array<sat::SatDevice, 4> devices;
        descriptions_ = {};
        lines_.clear();
        const bool ok = sat::FindSatDevices(*host_, bootMedium, devices, descriptions_, lines_, error);
        present_ = {};
        for (size_t i = 0; i < devices.size(); ++i) present_[i] = devices[i].Transport != nullptr;
        return ok;
    }
    // Finds the devices and checks the lines for the user, the report's texts and the devices held.
    void ExpectFound(const std::string& bootMedium, const std::vector<std::string>& lines,
                     const std::array<std::string, 4>& descriptions) {
        // An ASSERT in a helper ends only the helper, so the caller goes on after a failed search.
        // A position counts as held exactly when its expected description is non-empty.
        std::string error;
        ASSERT_TRUE(Find(bootMedium, error)) << error;
        EXPECT_EQ(lines_, lines);
        EXPECT_EQ(descriptions_, descriptions);
        for (size_t i = 0; i < present_.size(); ++i) EXPECT_EQ(present_[i], !descriptions[i].empty()) << i;
    }

    // For each position, the text the report uses for the chosen device, or empty where there is
    // none.
    std::array<std::string, 4> descriptions_;
    // The lines printed for the user, in order: four Drive lines, then one left-out line per
    // device passed over, with its reason.
    std::vector<std::string> lines_;
    std::array<bool, 4> present_{};
};

// The kernel probes both channels at once: here the primary slave became sda and the secondary
// slave sdc, before their masters.
TEST_F(SatFindTest, PiixDisksAtTheirCabledPositionsWhateverTheirNames) {
    // The primary channel is ata1 with port_no 1 on host0; the secondary is ata2 with port_no 2 on
    // host1. The position is 2 × channel + target, so 0:0:0:0 (sdc) is 0, 0:0:1:0 (sda) is 1,
    // 1:0:0:0 (sdd) is 2 and 1:0:1:0 (sdb) is 3.
    const std::string primary = AtaHost(kPiix, 1, 1, 0), secondary = AtaHost(kPiix, 2, 2, 1);
    AtaDisk(primary, "0:0:1:0", "sda", 0, "TALVERO TN60102AY", "TV0A12345678");
    AtaDisk(secondary, "1:0:1:0", "sdb", 1, "TALVERO TS30064AY", "TV0B87654321");
    AtaDisk(primary, "0:0:0:0", "sdc", 2, "ORBICON OD-2100AT", "OB9920441");
    AtaDisk(secondary, "1:0:0:0", "sdd", 3, "TALVERO TX9990ZZ", "TV0C00000001");
    Nvme();
    ExpectFound("",
                {"zelk: Drive 0: /dev/sdc  ata1.00 primary master  ORBICON OD-2100AT  serial OB9920441",
                 "zelk: Drive 1: /dev/sda  ata1.01 primary slave  TALVERO TN60102AY  serial TV0A12345678",
                 "zelk: Drive 2: /dev/sdd  ata2.00 secondary master  TALVERO TX9990ZZ  serial TV0C00000001",
                 "zelk: Drive 3: /dev/sdb  ata2.01 secondary slave  TALVERO TS30064AY  serial TV0B87654321",
                 "zelk: left out: /dev/nvme0n1  NVMEDISK 512: not an ATA disk (the kernel does not drive it "
                 "through SCSI: NVMe, virtio, MMC)"},
                {"/dev/sdc (ata1.00 primary master)", "/dev/sda (ata1.01 primary slave)",
                 "/dev/sdd (ata2.00 secondary master)", "/dev/sdb (ata2.01 secondary slave)"});
    // Commands go to each disk's sg node; the block node is held.
    EXPECT_EQ(host_->Opened, (std::vector<std::string>{"/dev/sg2|/dev/sdc", "/dev/sg0|/dev/sda",
                                                       "/dev/sg3|/dev/sdd", "/dev/sg1|/dev/sdb"}));
    // One command per disk placed, and none to the NVMe drive.
    EXPECT_EQ(host_->Commands, 4);
}

// Only a slave and a secondary master: positions 0 and 3 stay empty, nothing moves up.
TEST_F(SatFindTest, EmptyCabledPositionsStayEmpty) {
    AtaDisk(AtaHost(kPiix, 1, 1, 0), "0:0:1:0", "sda", 0, "TALVERO TN60102AY", "TV0A12345678");
    AtaDisk(AtaHost(kPiix, 2, 2, 1), "1:0:0:0", "sdb", 1, "ORBICON OD-2100AT", "OB9920441");
    // An optical drive on the secondary slave. It has a cabled position but is left out, so
    // position 3 stays none rather than being filled.
    ScsiDevice("/sys/devices/pci0000:00/0000:00:01.1/ata2/host1", "1:0:1:0", "sr0", 2, "QEMU DVD-ROM", 5);
    ExpectFound("",
                {"zelk: Drive 0: none",
                 "zelk: Drive 1: /dev/sda  ata1.01 primary slave  TALVERO TN60102AY  serial TV0A12345678",
                 "zelk: Drive 2: /dev/sdb  ata2.00 secondary master  ORBICON OD-2100AT  serial OB9920441",
                 "zelk: Drive 3: none",
                 "zelk: left out: /dev/sr0  ata2.01 secondary slave  QEMU QEMU DVD-ROM: a CD/DVD drive, not "
                 "a hard disk"},
                {"", "/dev/sda (ata1.01 primary slave)", "/dev/sdb (ata2.00 secondary master)", ""});
    EXPECT_EQ(host_->Commands, 2);  // none to the CD/DVD drive
}

// AHCI ports and a USB bridge in the order of their SCSI address, numerically (host 10 after 9);
// the fifth is left out.
TEST_F(SatFindTest, OtherDisksBySCSIAddressAndAtMostFour) {
    // The hosts are created in the order 2, 10, 0, 9, 5. Sorted as numbers they give sdc, sda,
    // sde, sdd and leave sdb (host 10) fifth; sorting them as text would have put 10 right after
    // 0.
    AtaDisk(AtaHost(kAhci, 3, 3, 2), "2:0:0:0", "sda", 0, "TALVERO TN60102AY", "TV0A12345678");
    // Sits directly under the USB interface with no ata directory, so the report names it by SCSI
    // address and USB.
    AtaDisk(kUsb + "/host10", "10:0:0:0", "sdb", 1, "TALVERO TS30064AY", "TV0B87654321");
    AtaDisk(AtaHost(kAhci, 1, 1, 0), "0:0:0:0", "sdc", 2, "ORBICON OD-2100AT", "OB9920441");
    AtaDisk(kUsb + "/host9", "9:0:0:0", "sdd", 3, "TALVERO TX9990ZZ", "TV0C00000001");
    AtaDisk(AtaHost(kAhci, 6, 6, 5), "5:0:0:0", "sde", 4, "TALVERO TN60102AY", "TV0A00000005");
    ExpectFound(
        "",
        {"zelk: Drive 0: /dev/sdc  ata1.00  ORBICON OD-2100AT  serial OB9920441",
         "zelk: Drive 1: /dev/sda  ata3.00  TALVERO TN60102AY  serial TV0A12345678",
         "zelk: Drive 2: /dev/sde  ata6.00  TALVERO TN60102AY  serial TV0A00000005",
         "zelk: Drive 3: /dev/sdd  scsi 9:0:0:0 USB  TALVERO TX9990ZZ  serial TV0C00000001",
         "zelk: left out: /dev/sdb  scsi 10:0:0:0 USB  TALVERO TS30064AY  serial TV0B87654321: more than "
         "four ATA disks: every position is taken"},
        {"/dev/sdc (ata1.00)", "/dev/sda (ata3.00)", "/dev/sde (ata6.00)", "/dev/sdd (scsi 9:0:0:0 USB)"});
}

// A disk on an IDE channel keeps its position; the AHCI disks fill the free ones.
TEST_F(SatFindTest, IdeDiskKeepsItsPositionOthersFillTheRest) {
    // The AHCI disks have no cabled position. They take positions 0, 1 and 3 in host order 0, 1,
    // 3, around the PIIX disk.
    AtaDisk(AtaHost(kAhci, 1, 1, 0), "0:0:0:0", "sda", 0, "TALVERO TN60102AY", "TV0A12345678");
    AtaDisk(AtaHost(kAhci, 2, 2, 1), "1:0:0:0", "sdb", 1, "TALVERO TS30064AY", "TV0B87654321");
    AtaDisk(AtaHost(kAhci, 4, 4, 3), "3:0:0:0", "sdc", 2, "TALVERO TX9990ZZ", "TV0C00000001");
    // ata7 on the PIIX with port_no 2. The secondary channel comes from port_no, not from the ata
    // number, and target 0 makes it the master at position 2.
    AtaDisk(AtaHost(kPiix, 7, 2, 6), "6:0:0:0", "sdd", 3, "ORBICON OD-2100AT", "OB9920441");
    ExpectFound("",
                {"zelk: Drive 0: /dev/sda  ata1.00  TALVERO TN60102AY  serial TV0A12345678",
                 "zelk: Drive 1: /dev/sdb  ata2.00  TALVERO TS30064AY  serial TV0B87654321",
                 "zelk: Drive 2: /dev/sdd  ata7.00 secondary master  ORBICON OD-2100AT  serial OB9920441",
                 "zelk: Drive 3: /dev/sdc  ata4.00  TALVERO TX9990ZZ  serial TV0C00000001"},
                {"/dev/sda (ata1.00)", "/dev/sdb (ata2.00)", "/dev/sdd (ata7.00 secondary master)",
                 "/dev/sdc (ata4.00)"});
}

// Left out with the reason, and no command to any of them but the one that does not answer.
TEST_F(SatFindTest, DisksInUseTheBootMediumAndNonAtaDevicesAreLeftOut) {
    AtaDisk(AtaHost(kAhci, 1, 1, 0), "0:0:0:0", "sda", 0, "TALVERO TN60102AY", "TV0A12345678");
    // sdb gets one partition (8:17), mounted on / below. sdc gets two, the second of which backs
    // swap, and sdd gets one, held by dm-0.
    AtaDisk(AtaHost(kAhci, 2, 2, 1), "1:0:0:0", "sdb", 1, "TALVERO TN60102AY", "TV0A00000002", 1);
    AtaDisk(AtaHost(kAhci, 3, 3, 2), "2:0:0:0", "sdc", 2, "TALVERO TN60102AY", "TV0A00000003", 2);
    AtaDisk(AtaHost(kAhci, 4, 4, 3), "3:0:0:0", "sdd", 3, "TALVERO TN60102AY", "TV0A00000004", 1);
    AtaDisk(AtaHost(kAhci, 5, 5, 4), "4:0:0:0", "sde", 4, "TALVERO TN60102AY", "TV0A00000005");
    ScsiDevice(kUsb + "/host6", "6:0:0:0", "sdf", 5, "Cruzer Blade", 0, 2);  // the stick booted from
    ScsiDevice(kUsb + "/host7", "7:0:0:0", "sdg", 6, "Flash Disk");          // no SAT in its bridge
    ScsiDevice(kUsb + "/host8", "8:0:0:0", "sdh", 7, "Card Reader");
    // The third field carries the numbers ScsiDevice gave: 8:17 is sdb1 (n = 1) and 8:82 is sdf2
    // (n = 5, disk 8:80).
    Write("/proc/self/mountinfo",
          "22 1 8:17 / / rw - ext4 /dev/sdb1 rw\n"
          "31 22 8:82 / /media/zelk rw - vfat /dev/sdf2 rw\n");
    Write("/proc/swaps", "Filename Type Size Used Priority\n/dev/sdc2 partition 1048572 0 -2\n");
    // A holder entry under one partition is enough to leave the whole disk out, with the holder's
    // name in the reason.
    std::filesystem::create_directories(root_ + "/sys/block/sdd/sdd1/holders/dm-0");
    // sde passes every sysfs and /proc check and is refused only on opening, so it never enters
    // Opened. sdg and sdh are opened and then fail on the command.
    host_->Answer["/dev/sde"] = sattest::Answers::Busy;
    host_->Answer["/dev/sdg"] = sattest::Answers::Atapi;
    host_->Answer["/dev/sdh"] = sattest::Answers::NoRight;
    const std::string stick =
        "zelk: left out: /dev/sdf  scsi 6:0:0:0 USB  QEMU Cruzer Blade: the medium ZELK was booted from "
        "(ZELK_BOOT_MEDIUM)";
    // The same boot medium named four ways: a partition node, the disk node, its /sys/block
    // directory and a /sys/class/block link to a partition. Each must leave out the whole of sdf.
    for (const std::string medium : {"/dev/sdf2", "/dev/sdf", "/sys/block/sdf", "/sys/class/block/sdf1"}) {
        SCOPED_TRACE(medium);
        // The fixture is not rebuilt between passes, so the host's records are cleared by hand.
        host_->Opened.clear();
        host_->Commands = 0;
        // The class link is made only for its own pass; the other three names resolve without it.
        if (medium == "/sys/class/block/sdf1")
            Link(medium, "../.." + kUsb.substr(4) + "/host6/target6:0:0/6:0:0:0/block/sdf/sdf1");
        ExpectFound(
            medium,
            {"zelk: Drive 0: /dev/sda  ata1.00  TALVERO TN60102AY  serial TV0A12345678",
             "zelk: Drive 1: none", "zelk: Drive 2: none", "zelk: Drive 3: none",
             "zelk: left out: /dev/sdb  ata2.00  TALVERO TN60102A: is mounted (/dev/sdb1 on /); unmount it "
             "first",
             "zelk: left out: /dev/sdc  ata3.00  TALVERO TN60102A: backs swap (/dev/sdc2); swapoff it first",
             "zelk: left out: /dev/sdd  ata4.00  TALVERO TN60102A: /dev/sdd1 is held by dm-0 (an md array or "
             "a "
             "device-mapper device)",
             "zelk: left out: /dev/sde  ata5.00  TALVERO TN60102A: is in use: the kernel will not give it "
             "exclusively (mounted, swap, an md array or a device-mapper device)",
             stick,
             "zelk: left out: /dev/sdg  scsi 7:0:0:0 USB  QEMU Flash Disk: does not answer ATA PASS-THROUGH "
             "IDENTIFY DEVICE (not an ATA disk, or a USB bridge without SAT)",
             "zelk: left out: /dev/sdh  scsi 8:0:0:0 USB  QEMU Card Reader: no right to send it ATA "
             "commands: run "
             "as root (it takes CAP_SYS_RAWIO)"},
            {"/dev/sda (ata1.00)", "", "", ""});
        // Only sda, sdg and sdh were opened. sdb, sdc, sdd and sdf are left out from sysfs and
        // /proc alone, and sde failed its open.
        EXPECT_EQ(host_->Opened,
                  (std::vector<std::string>{"/dev/sg0|/dev/sda", "/dev/sg6|/dev/sdg", "/dev/sg7|/dev/sdh"}));
        EXPECT_EQ(host_->Commands, 3);
    }
}

// Booted from the only disk. The boot-medium reason is given in place of the not-an-ATA-disk
// reason that the NVMe drive gets when it is not the medium.
TEST_F(SatFindTest, NoDiskAtAllLeavesEveryPositionEmpty) {
    Nvme();
    ExpectFound(
        "/dev/nvme0n1",
        {"zelk: Drive 0: none", "zelk: Drive 1: none", "zelk: Drive 2: none", "zelk: Drive 3: none",
         "zelk: left out: /dev/nvme0n1  NVMEDISK 512: the medium ZELK was booted from (ZELK_BOOT_MEDIUM)"},
        {"", "", "", ""});
}

// Where nothing can be chosen safely: one line, nothing opened.
TEST_F(SatFindTest, RefusedWhereNoDiskCanBeChosenSafely) {
    // File names a file to overwrite with Text, except /proc/swaps, which is removed. An empty
    // File means only Medium differs from SetUp's machine.
    struct Case {
        const char* Name;
        std::string Medium, File, Text, Line;
    };
    // /dev/sg0 exists, but as the character node AtaDisk made, so it names no block device.
    const Case cases[] = {
        {"no CAP_SYS_RAWIO", "", "/proc/self/status", "Name:\tzelk\nCapEff:\t0000000000000000\n",
         "zelk: ZELK_BUS=sat: no right to send ATA commands: run as root (it takes CAP_SYS_RAWIO)"},
        {"no /proc", "", "/proc/swaps", "",
         "zelk: ZELK_BUS=sat: cannot read /proc/swaps to tell the disks in use; mount /proc"},
        {"a boot medium that is not there", "/dev/sdz1", "", "",
         "zelk: ZELK_BOOT_MEDIUM=/dev/sdz1: names no disk or partition of one, so the medium ZELK was booted "
         "from cannot be left out"},
        {"a boot medium that is no block device", "/dev/sg0", "", "",
         "zelk: ZELK_BOOT_MEDIUM=/dev/sg0: names no disk or partition of one, so the medium ZELK was booted "
         "from cannot be left out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Rebuilds the fake machine for each case so that the previous case's change does not
        // carry over.
        TearDown();
        SetUp();
        AtaDisk(AtaHost(kAhci, 1, 1, 0), "0:0:0:0", "sda", 0, "TALVERO TN60102AY", "TV0A12345678");
        if (c.File == "/proc/swaps")
            std::filesystem::remove(root_ + c.File);
        else if (!c.File.empty())
            Write(c.File, c.Text);
        std::string error;
        // Each refusal comes with one line in error, no device opened and every position empty,
        // even though a usable disk, sda, is present.
        EXPECT_FALSE(Find(c.Medium, error));
        EXPECT_EQ(error, c.Line);
        EXPECT_TRUE(host_->Opened.empty());
        EXPECT_EQ(present_, (std::array<bool, 4>{}));
    }
}

// ChoosePositions returns one entry per input disk: its position 0..3, or -1 when it is left out.
// Cabled disks keep their positions; the rest take the free ones in SCSI address order.
TEST(SatPositions, CabledFirstThenTheRestByAddress) {
    using sat::DiskPlace;
    // A disk at host:0:target:0. cabled is its IDE position, or -1 for none.
    const auto disk = [](unsigned host, unsigned target, int cabled) {
        DiskPlace place;
        place.Address = {host, 0, target, 0};
        place.CabledPosition = cabled;
        return place;
    };
    struct Case {
        const char* Name;
        std::vector<DiskPlace> Disks;
        std::vector<int> Positions;
    };
    // In the second-controller case, disk(0,0,0) keeps 0, disk(4,1,1) keeps 1, and disk(4,0,0)
    // falls to the first free position, 2. In "five", the cabled disk keeps 2, hosts 1, 2 and 3
    // take 0, 1 and 3, and host 4 is left with -1.
    const Case cases[] = {
        {"none", {}, {}},
        {"four cabled, listed in any order",
         {disk(1, 1, 3), disk(0, 1, 1), disk(1, 0, 2), disk(0, 0, 0)},
         {3, 1, 2, 0}},
        {"others fill the gaps in address order", {disk(5, 0, -1), disk(0, 1, 1), disk(3, 0, -1)}, {2, 1, 0}},
        {"a second IDE controller's master finds its position taken",
         {disk(0, 0, 0), disk(4, 0, 0), disk(4, 1, 1)},
         {0, 2, 1}},
        {"five",
         {disk(4, 0, -1), disk(3, 0, -1), disk(2, 0, -1), disk(1, 0, -1), disk(0, 0, 2)},
         {-1, 3, 1, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(sat::ChoosePositions(c.Disks), c.Positions);
    }
}

}  // namespace
