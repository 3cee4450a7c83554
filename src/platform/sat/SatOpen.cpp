/*
 * Opens the disks for the SAT backend, either from a comma-separated list of paths
 * (OpenSatDevices) or by searching /sys/block (FindSatDevices). All file access goes through
 * DeviceHost, which puts root_ in front of every path, so the same checks can run against another
 * tree. A named disk is first traced from its block node or sg node to the whole disk. It is
 * refused if it is a partition, a duplicate, mounted, used as swap or held. Otherwise it is opened
 * exclusively through its block node, with commands sent to its sg node where one exists, and
 * probed with IDENTIFY DEVICE. The search records a Found for each hardware device, notes why a
 * device is left out, opens the rest the same way and places them with ChoosePositions. Both
 * functions write `devices` and `descriptions` only once every step has succeeded.
 */
#include "platform/sat/SatOpen.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "ata/AtaDefs.h"
#include "platform/sat/SatPositions.h"
#include "platform/sat/SgDevice.h"

namespace sat {

namespace {

// Starts every refusal built here; only the ZELK_BOOT_MEDIUM error uses a prefix of its own.
const char kPrefix[] = "zelk: ZELK_BUS=sat: ";
// The bit of CAP_SYS_RAWIO in the CapEff mask of /proc/self/status, which HasRawIo tests.
constexpr unsigned CapSysRawIo = 17;

using NodeKind = DeviceHost::NodeKind;

// A disk as the checks see it.
struct Disk {
    std::string Named;        // as the user wrote it
    std::string CommandNode;  // where SG_IO goes (the block node or the sg node)
    std::string Name;         // the disk in /sys/block ("sdb")
    // The whole disk's device number, checked against the stat of /dev/<Name> before that node is
    // opened.
    unsigned Major = 0, Minor = 0;
};

// Returns the part after the last slash, or the whole string when there is none: "/dev/sdb" gives
// "sdb".
std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Gives the "major:minor" form used by /sys/dev directories, dev files and field 3 of mountinfo,
// e.g. "8:16".
std::string DevNumber(unsigned major, unsigned minor) {
    return std::to_string(major) + ":" + std::to_string(minor);
}

// Trailing newlines and spaces are removed first, so a dev file's "8:16\n" parses to 8 and 16.
// ":16" and "8:" are rejected, and so is "8x:16", because strtoul must stop exactly at the colon
// and again at the end of the text.
bool ParseDevNumber(std::string text, unsigned& major, unsigned& minor) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    char* end = nullptr;
    major = static_cast<unsigned>(std::strtoul(text.c_str(), &end, 10));
    if (end != text.c_str() + colon) return false;
    minor = static_cast<unsigned>(std::strtoul(text.c_str() + colon + 1, &end, 10));
    return *end == '\0';
}

// Splits on any whitespace and drops empty fields.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// For example: "zelk: ZELK_BUS=sat: /dev/sdb: no such device".
std::string Refusal(const std::string& path, const std::string& why) { return kPrefix + path + ": " + why; }

const char kNoRawIo[] = "no right to send it ATA commands: run as root (it takes CAP_SYS_RAWIO)";
const char kNoAnswer[] =
    "does not pass ATA commands through (no answer to ATA PASS-THROUGH IDENTIFY DEVICE): an NVMe drive, a "
    "USB bridge without SAT or an ATAPI device cannot be tested";

// Why the disk could not be opened for the run, from the errno value.
std::string OpenFailure(int failure) {
    // An O_EXCL open of a block node fails with EBUSY while the kernel itself holds the disk.
    if (failure == EBUSY)
        return "is in use: the kernel will not give it exclusively (mounted, swap, an md array or a "
               "device-mapper device)";
    // Only EACCES and EPERM add the hint to run as root; any other errno is reported with its
    // strerror text alone.
    return std::string("cannot be opened (") + std::strerror(failure) +
           (failure == EACCES || failure == EPERM ? "); run as root" : ")");
}

const char kNotADisk[] = "is not a whole disk (/dev/sdX) or its SCSI generic node (/dev/sgN)";

// Finds the whole disk behind a path, or says why the path is not one.
std::optional<Disk> IdentifyDisk(const DeviceHost& host, const std::string& path, std::string& error) {
    // Resolve follows symlinks, so a link such as one under /dev/disk lands on the real node. A
    // path that does not resolve gets the same default Node that a failed stat returns.
    Disk disk;
    disk.Named = path;
    const std::string real = host.Resolve(path);
    const DeviceHost::Node node = real.empty() ? DeviceHost::Node{} : host.Stat(real);
    if (node.Kind == NodeKind::Missing) {
        error = Refusal(path, "no such device");
        return std::nullopt;
    }
    std::string sysDir;
    if (node.Kind == NodeKind::Block) {
        sysDir = "/sys/dev/block/" + DevNumber(node.Major, node.Minor);
        const std::string sysPath = host.Resolve(sysDir);
        std::string ignored;
        // Only a partition's sysfs directory has a "partition" file. That directory sits inside
        // its disk's directory, so the parent's base name names the disk: .../block/sdb/sdb1 gives
        // sdb.
        if (host.ReadText(sysDir + "/partition", ignored)) {
            // The kernel would pass a partition's ATA commands to the whole disk.
            const std::string whole = sysPath.empty() ? "" : BaseName(sysPath.substr(0, sysPath.rfind('/')));
            error = Refusal(path, std::string("is a partition, not a whole disk") +
                                      (whole.empty() ? "" : "; the disk is /dev/" + whole));
            return std::nullopt;
        }
        if (sysPath.empty()) {
            error = Refusal(path, std::string(kNotADisk) + ": the kernel lists no such disk in /sys");
            return std::nullopt;
        }
        disk.Name = BaseName(sysPath);
        disk.Major = node.Major;
        disk.Minor = node.Minor;
        disk.CommandNode = real;
    } else if (node.Kind == NodeKind::Char) {
        // Among character nodes only sg nodes are accepted, recognised by the base name of their
        // subsystem link.
        sysDir = "/sys/dev/char/" + DevNumber(node.Major, node.Minor);
        if (BaseName(host.Resolve(sysDir + "/subsystem")) != "scsi_generic") {
            error = Refusal(path, kNotADisk);
            return std::nullopt;
        }
        // The SCSI device behind the sg node must have exactly one block device, whose dev file
        // supplies the disk's number; an sg node with no disk behind it is refused here.
        const std::vector<std::string> blocks = host.List(sysDir + "/device/block");
        std::string dev;
        if (blocks.size() != 1 || !host.ReadText("/sys/block/" + blocks[0] + "/dev", dev) ||
            !ParseDevNumber(dev, disk.Major, disk.Minor)) {
            error = Refusal(path, "is the SCSI generic node of a device that is not a disk");
            return std::nullopt;
        }
        disk.Name = blocks[0];
        // CommandNode stays the sg node the user named, so commands go there and not to the block
        // node.
        disk.CommandNode = real;
    } else {
        error = Refusal(path, kNotADisk);
        return std::nullopt;
    }
    return disk;
}

// The disk and its partitions: names and device numbers.
struct DiskParts {
    // Mountinfo and /proc/swaps can name a device either by path or by device number, so both
    // forms are collected.
    std::set<std::string> Names;
    std::set<std::string> Numbers;
};

// Entries under /sys/block/<disk> that have a "partition" file are partitions. A partition whose
// dev file cannot be read is still matched by its name.
DiskParts PartsOf(const DeviceHost& host, const Disk& disk) {
    DiskParts parts;
    parts.Names.insert(disk.Name);
    parts.Numbers.insert(DevNumber(disk.Major, disk.Minor));
    const std::string dir = "/sys/block/" + disk.Name;
    for (const std::string& entry : host.List(dir)) {
        std::string ignored, dev;
        unsigned major, minor;
        if (!host.ReadText(dir + "/" + entry + "/partition", ignored)) continue;
        parts.Names.insert(entry);
        if (host.ReadText(dir + "/" + entry + "/dev", dev) && ParseDevNumber(dev, major, minor))
            parts.Numbers.insert(DevNumber(major, minor));
    }
    return parts;
}

// A device path of /proc/self/mountinfo or /proc/swaps that is the disk or one of its partitions.
bool NamesPart(const DeviceHost& host, const DiskParts& parts, const std::string& source) {
    // Only /dev/ paths can match. A path matches by its base name, then by the base name it
    // resolves to (links such as /dev/disk/by-uuid/...), and then by the device number of the node
    // it resolves to.
    if (source.rfind("/dev/", 0) != 0) return false;
    if (parts.Names.count(BaseName(source))) return true;
    const std::string real = host.Resolve(source);
    if (!real.empty() && parts.Names.count(BaseName(real))) return true;
    const DeviceHost::Node node = real.empty() ? DeviceHost::Node{} : host.Stat(real);
    return node.Kind == NodeKind::Block && parts.Numbers.count(DevNumber(node.Major, node.Minor));
}

// Mounted, swap, or held by md / device-mapper: the first such use, as the reason to refuse the
// disk; empty when it has none.
std::string UseOf(const DeviceHost& host, const Disk& disk) {
    // The disk's holders directory is /sys/block/<disk>/holders; a partition's is inside the
    // disk's directory. Any entry there means something else holds the disk.
    const DiskParts parts = PartsOf(host, disk);
    for (const std::string& name : parts.Names) {
        const std::string holders = name == disk.Name ? "/sys/block/" + name + "/holders"
                                                      : "/sys/block/" + disk.Name + "/" + name + "/holders";
        const std::vector<std::string> held = host.List(holders);
        if (!held.empty())
            return "/dev/" + name + " is held by " + held.front() +
                   " (an md array or a device-mapper device)";
    }

    std::string text;
    // An unreadable mountinfo refuses the disk rather than letting it pass as unmounted.
    if (!host.ReadText("/proc/self/mountinfo", text))
        return "cannot read /proc/self/mountinfo to check that it is not mounted; mount /proc";
    std::istringstream mounts(text);
    for (std::string line; std::getline(mounts, line);) {
        const std::vector<std::string> words = Words(line);
        // In mountinfo, words[2] is major:minor and words[4] the mount point, and after " - " come
        // the filesystem type and the source. For "36 35 8:17 / /mnt rw - ext4 /dev/sdb1 rw",
        // tail[1] is "/dev/sdb1", and the line matches through 8:17 or through that name.
        const size_t dash = line.find(" - ");
        if (words.size() < 5 || dash == std::string::npos) continue;
        const std::vector<std::string> tail = Words(line.substr(dash + 3));
        const std::string source = tail.size() >= 2 ? tail[1] : "";
        if (parts.Numbers.count(words[2]) || NamesPart(host, parts, source))
            return "is mounted (" + (source.empty() ? words[2] : source) + " on " + words[4] +
                   "); unmount it first";
    }

    if (!host.ReadText("/proc/swaps", text))
        return "cannot read /proc/swaps to check that it backs no swap; mount /proc";
    std::istringstream swaps(text);
    std::string line;
    std::getline(swaps, line);  // the heading
    while (std::getline(swaps, line)) {
        const std::vector<std::string> words = Words(line);
        // The first column is a device or a swap file; a file path not under /dev/ never matches.
        if (!words.empty() && NamesPart(host, parts, words[0]))
            return "backs swap (" + words[0] + "); swapoff it first";
    }
    return {};
}

// One IDENTIFY DEVICE through the pass-through: does the device answer ATA commands?
// `data` gets what it answered.
bool AnswersAta(SatDevice& device, int& deniedErrno, std::vector<uint8_t>& data) {
    // The probe goes through the same table as the channel. IDENTIFY has a row there, so the *spec
    // below always holds a value.
    TaskRegisters identify;
    identify.SectorCount = 1;
    identify.LbaLow = 1;
    identify.Device = ata::DeviceHeadChs;
    identify.Command = ata::CmdIdentify;
    const std::optional<CommandSpec> spec = LookUpCommand(ata::CmdIdentify, 0);
    data.assign(ata::SectorBytes, 0);
    const Answer answer = RunCommand(device, identify, *spec, data.data(), ProbeTimeoutMs);
    // Only EPERM and EACCES are passed back, so callers can tell a lack of rights apart from a
    // device that does not speak ATA.
    deniedErrno = answer.Errno == EPERM || answer.Errno == EACCES ? answer.Errno : 0;
    // The probe must complete with ERR clear, and on top of that the data must not be all zeros.
    if (answer.How != Ending::Completed || (answer.Registers.Status & ata::StatusERR)) return false;
    // A bridge that acknowledges without passing the command on returns nothing.
    return std::any_of(data.begin(), data.end(), [](uint8_t byte) { return byte != 0; });
}

// The disk's SCSI generic node, when the sg driver has one: commands go there (asynchronously).
std::string SgNodeOf(const DeviceHost& host, const Disk& disk) {
    // An sg name listed for the disk is used only if /dev/<sg> is a character node with the same
    // number as its sysfs dev file. Otherwise the result is empty and commands stay on the block
    // node.
    for (const std::string& sg : host.List("/sys/block/" + disk.Name + "/device/scsi_generic")) {
        std::string dev;
        unsigned major, minor;
        if (!host.ReadText("/sys/class/scsi_generic/" + sg + "/dev", dev) ||
            !ParseDevNumber(dev, major, minor))
            continue;
        const DeviceHost::Node node = host.Stat("/dev/" + sg);
        if (node.Kind == NodeKind::Char && node.Major == major && node.Minor == minor) return "/dev/" + sg;
    }
    return {};
}

// Gives "/dev/sdb" when the user named that node, otherwise e.g. "/dev/disk/by-id/x (/dev/sdb)".
std::string Description(const Disk& disk) {
    const std::string node = "/dev/" + disk.Name;
    return disk.Named == node ? node : disk.Named + " (" + node + ")";
}

// ---- ZELK_BUS=sat without a list

// SCSI peripheral device types (SPC).
constexpr unsigned long ScsiTypeDisk = 0x00, ScsiTypeCdDvd = 0x05, ScsiTypeRbc = 0x0E;
// IDENTIFY DEVICE: the serial number (words 10..19) and the model (words 27..46).
constexpr size_t IdSerialWord = 10, IdSerialWords = 10, IdModelWord = 27, IdModelWords = 20;

// Used as the LeftOut reason when a device is the boot disk.
const char kBootMedium[] = "the medium ZELK was booted from (ZELK_BOOT_MEDIUM)";

// A device of /sys/block as the search sees it.
struct Found {
    std::string Name;                // in /sys/block ("sdb")
    std::optional<DiskPlace> Place;  // where a SCSI device sits
    std::string Label;               // what the user knows it by: model, serial
    // Once LeftOut is set, later steps skip the device and it is reported in a "left out" line.
    std::string LeftOut;             // why it takes no position; empty while it may take one
    // Holds the opened transport. It is moved to a position, or reset when the device is left out.
    SatDevice Device;
};

// Strips spaces, tabs and newlines from both ends; text that is all blank gives "".
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\n");
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// The device's vendor and model as sysfs has them; libata's vendor "ATA" says nothing.
std::string SysfsLabel(const DeviceHost& host, const std::string& device) {
    // A file that cannot be read leaves its string empty, so either part may be missing.
    std::string vendor, model;
    host.ReadText(device + "/vendor", vendor);
    host.ReadText(device + "/model", model);
    vendor = Trimmed(vendor);
    model = Trimmed(model);
    if (vendor.empty() || vendor == "ATA") return model;
    return model.empty() ? vendor : vendor + " " + model;
}

// An ATA string of IDENTIFY DEVICE data: each word's high byte first.
std::string IdentifyText(const std::vector<uint8_t>& data, size_t firstWord, size_t words) {
    std::string text;
    // The two bytes of each word are swapped: word 27 gives data[55] and then data[54]. The loop
    // stops at the end of the data, and non-printable bytes become spaces before trimming.
    for (size_t word = firstWord; word < firstWord + words && 2 * word + 1 < data.size(); ++word) {
        text += static_cast<char>(data[2 * word + 1]);
        text += static_cast<char>(data[2 * word]);
    }
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = ' ';
    return Trimmed(text);
}

// The whole disk (its name in /sys/block) that `path` is, or holds a partition of: a block node
// or a sysfs directory. Empty when it names neither.
std::string WholeDiskName(const DeviceHost& host, const std::string& path) {
    std::string sysDir;
    // /sys/ paths are resolved directly; any other path must lead to a block node, which is then
    // found through /sys/dev/block.
    if (path.rfind("/sys/", 0) == 0) {
        sysDir = host.Resolve(path);
    } else if (const std::string real = host.Resolve(path); !real.empty()) {
        const DeviceHost::Node node = host.Stat(real);
        if (node.Kind == NodeKind::Block)
            sysDir = host.Resolve("/sys/dev/block/" + DevNumber(node.Major, node.Minor));
    }
    std::string ignored;
    // The directory must have a dev file, so a sysfs directory that is not a block device gives
    // "".
    if (sysDir.empty() || !host.ReadText(sysDir + "/dev", ignored)) return {};
    // A partition is replaced by its parent directory, which is its disk.
    if (host.ReadText(sysDir + "/partition", ignored)) sysDir.erase(sysDir.rfind('/'));
    const std::string name = BaseName(sysDir);
    // The name is accepted only if /sys/block/<name> resolves to that same directory, so the
    // result is always a whole disk listed there.
    return host.Resolve("/sys/block/" + name) == sysDir ? name : "";
}

// "/dev/sdb  ata1.01 primary slave  TALVERO TN60102AY  serial TV0A12345678"
std::string Subject(const Found& found) {
    std::string text = "/dev/" + found.Name;
    if (found.Place) text += "  " + PlaceText(*found.Place);
    if (!found.Label.empty()) text += "  " + found.Label;
    return text;
}

// The devices of /sys/block that are hardware, SCSI devices first in the order of their address,
// each left out already where it cannot be a hard disk at a position.
std::vector<Found> ListDevices(const DeviceHost& host, const std::string& bootDisk) {
    std::vector<Found> list;
    for (const std::string& name : host.List("/sys/block")) {
        const std::string device = host.Resolve("/sys/block/" + name + "/device");
        if (device.empty()) continue;  // loop, RAM, md, device-mapper: no hardware of their own
        Found found;
        found.Name = name;
        found.Place = PlaceOf(host, device);
        found.Label = SysfsLabel(host, device);
        std::string typeText;
        // A type that cannot be read becomes ~0ul, which matches no known type; such a device that
        // has a Place ends in "not a hard disk".
        const unsigned long type =
            host.ReadText(device + "/type", typeText) ? std::strtoul(typeText.c_str(), nullptr, 10) : ~0ul;
        // The checks run in order, so the boot disk is named as such even when another reason
        // would also apply.
        if (name == bootDisk)
            found.LeftOut = kBootMedium;
        else if (!found.Place)
            found.LeftOut = "not an ATA disk (the kernel does not drive it through SCSI: NVMe, virtio, MMC)";
        else if (type == ScsiTypeCdDvd)
            found.LeftOut = "a CD/DVD drive, not a hard disk";
        else if (type != ScsiTypeDisk && type != ScsiTypeRbc)
            found.LeftOut = "not a hard disk (SCSI device type " + Trimmed(typeText) + ")";
        list.push_back(std::move(found));
    }
    // Placed devices come first, ordered by Address, and unplaced ones follow. stable_sort keeps
    // the unplaced ones in List's name order.
    std::stable_sort(list.begin(), list.end(), [](const Found& a, const Found& b) {
        if (a.Place && b.Place) return a.Place->Address < b.Place->Address;
        return a.Place.has_value() > b.Place.has_value();
    });
    return list;
}

// Opens a hard disk found as the list opens a named one and asks it IDENTIFY DEVICE; says in
// LeftOut why not where it cannot be used.
void OpenFound(const DeviceHost& host, Found& found) {
    Disk disk;
    // The block node serves as both the named node and the command node until an sg node is found.
    disk.Named = disk.CommandNode = "/dev/" + found.Name;
    disk.Name = found.Name;
    std::string dev;
    const DeviceHost::Node node = host.Stat(disk.CommandNode);
    // /dev/<name> must be a block node with the number sysfs gives for the disk; otherwise it is
    // not opened.
    if (!host.ReadText("/sys/block/" + found.Name + "/dev", dev) ||
        !ParseDevNumber(dev, disk.Major, disk.Minor) || node.Kind != NodeKind::Block ||
        node.Major != disk.Major || node.Minor != disk.Minor) {
        found.LeftOut = "no block node " + disk.CommandNode + " for it";
        return;
    }
    found.LeftOut = UseOf(host, disk);
    if (!found.LeftOut.empty()) return;
    const std::string sg = SgNodeOf(host, disk);
    int failure = 0;
    // Commands go to the sg node when there is one; the block node is opened in either case.
    found.Device.Transport = host.Open(sg.empty() ? disk.CommandNode : sg, disk.CommandNode, failure);
    if (!found.Device.Transport) {
        found.LeftOut = OpenFailure(failure);
        return;
    }
    int denied = 0;
    std::vector<uint8_t> identity;
    if (!AnswersAta(found.Device, denied, identity)) {
        found.LeftOut = denied ? kNoRawIo
                               : "does not answer ATA PASS-THROUGH IDENTIFY DEVICE (not an ATA disk, or a "
                                 "USB bridge without SAT)";
        // Releases the transport, so a device that was left out keeps nothing open through Found.
        found.Device = {};
        return;
    }
    const std::string model = IdentifyText(identity, IdModelWord, IdModelWords);
    const std::string serial = IdentifyText(identity, IdSerialWord, IdSerialWords);
    // The label from IDENTIFY replaces the sysfs one: "model  serial X", "serial X", or the model
    // alone, which may itself be empty.
    found.Label = serial.empty() ? model : model.empty() ? "serial " + serial : model + "  serial " + serial;
}

}  // namespace

// realpath runs on root_ + path, and the result must stay under root_. root_ is removed from it,
// so callers see paths as they would appear in the real tree. Failure, or a result outside root_,
// gives "".
std::string DeviceHost::Resolve(const std::string& path) const {
    char resolved[PATH_MAX];
    if (!realpath((root_ + path).c_str(), resolved)) return {};
    std::string real = resolved;
    if (!root_.empty()) {
        if (real.rfind(root_, 0) != 0) return {};
        real.erase(0, root_.size());
    }
    return real;
}

// stat follows symlinks, and a failure gives a default Node. Major and minor are taken from
// st_rdev for every kind of node.
DeviceHost::Node DeviceHost::Stat(const std::string& path) const {
    struct stat st {};
    if (stat((root_ + path).c_str(), &st) != 0) return {};
    Node node;
    node.Kind = S_ISBLK(st.st_mode)   ? NodeKind::Block
                : S_ISCHR(st.st_mode) ? NodeKind::Char
                                      : NodeKind::Other;
    node.Major = major(st.st_rdev);
    node.Minor = minor(st.st_rdev);
    return node;
}

// Reads the whole file. It returns false when the file cannot be opened or a read fails, which
// also serves as the existence test for "partition" files.
bool DeviceHost::ReadText(const std::string& path, std::string& text) const {
    std::ifstream file(root_ + path);
    if (!file) return false;
    std::ostringstream content;
    content << file.rdbuf();
    text = content.str();
    return !file.bad();
}

// Names come back sorted, without "." and "..". A directory that cannot be opened gives an empty
// list, just like an empty directory.
std::vector<std::string> DeviceHost::List(const std::string& path) const {
    std::vector<std::string> names;
    DIR* dir = opendir((root_ + path).c_str());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// CapEff is parsed as a hex mask. A missing status file or line counts as lacking the right.
bool DeviceHost::HasRawIo() const {
    std::string status;
    if (!ReadText("/proc/self/status", status)) return false;
    const size_t at = status.find("CapEff:");
    if (at == std::string::npos) return false;
    const unsigned long long caps = std::strtoull(status.c_str() + at + 7, nullptr, 16);
    return (caps >> CapSysRawIo) & 1u;
}

std::unique_ptr<SgTransport> DeviceHost::Open(const std::string& commandNode, const std::string& blockNode,
                                              int& error) const {
    // Read-only is enough to hold it (O_EXCL), to drop its cache and, with CAP_SYS_RAWIO, for any
    // SG_IO; a CD/DVD drive's block node refuses to open for writing, and would be refused for
    // that rather than for what it is.
    const int blockFd = open((root_ + blockNode).c_str(), O_RDONLY | O_EXCL | O_NONBLOCK | O_CLOEXEC);
    // On block devices O_EXCL fails with EBUSY while the disk is mounted or held, which
    // OpenFailure reports.
    if (blockFd < 0) {
        error = errno;
        return nullptr;
    }
    // Without a separate sg node, the block node's descriptor carries the commands too.
    if (commandNode == blockNode) return std::make_unique<BlockNodeDevice>(blockFd);
    const int sgFd = open((root_ + commandNode).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (sgFd < 0) {
        error = errno;
        // If the sg open fails, the block descriptor is closed, and `error` holds the errno of the
        // sg open.
        close(blockFd);
        return nullptr;
    }
    return std::make_unique<SgNodeDevice>(sgFd, blockFd);
}

bool OpenSatDevices(std::string_view list, const DeviceHost& host, std::array<SatDevice, 4>& devices,
                    std::array<std::string, 4>& descriptions, std::string& error) {
    // Splits at every comma: "a,,b" gives three items and a trailing comma gives an empty last
    // item. An item's index is its position.
    std::vector<std::string> items;
    for (size_t start = 0;;) {
        const size_t comma = list.find(',', start);
        items.emplace_back(
            list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // Counts empty items too, so five entries are refused even if some of them are "-".
    if (items.size() > devices.size()) {
        error = std::string(kPrefix) + "more than four devices; the positions are 0..3";
        return false;
    }

    std::array<std::optional<Disk>, 4> disks;
    bool any = false;
    for (size_t i = 0; i < items.size(); ++i) {
        // An empty item or "-" leaves that position empty: "-,/dev/sdb" puts sdb at position 1.
        if (items[i].empty() || items[i] == "-") continue;
        disks[i] = IdentifyDisk(host, items[i], error);
        // IdentifyDisk has already written the reason into `error`.
        if (!disks[i]) return false;
        any = true;
    }
    if (!any) {
        error = std::string(kPrefix) +
                "names no device; ZELK_BUS=sat:/dev/sdX puts one at position 0, ZELK_BUS=sat (no list) finds "
                "the ATA disks itself";
        return false;
    }
    // Compares whole-disk names, so /dev/sdb and that disk's sg node count as the same disk.
    for (size_t i = 0; i < disks.size(); ++i)
        for (size_t j = i + 1; j < disks.size(); ++j)
            if (disks[i] && disks[j] && disks[i]->Name == disks[j]->Name) {
                error = Refusal(disks[j]->Named, "is the same disk as " + disks[i]->Named + " (/dev/" +
                                                     disks[i]->Name + ") at position " + std::to_string(i));
                return false;
            }
    // Every check runs before anything is opened, so a refused list opens no device.
    for (const auto& disk : disks)
        if (disk)
            if (const std::string use = UseOf(host, *disk); !use.empty()) {
                error = Refusal(disk->Named, use);
                return false;
            }
    // The right is checked only when a disk is present; `any` guarantees there is at least one.
    for (const auto& disk : disks)
        if (disk && !host.HasRawIo()) {
            error = Refusal(disk->Named, kNoRawIo);
            return false;
        }

    // Transports stay in `opened` until every probe has passed. On a refusal they go out of scope
    // with this function and `devices` keeps its old contents.
    std::array<SatDevice, 4> opened;
    for (size_t i = 0; i < disks.size(); ++i) {
        if (!disks[i]) continue;
        const Disk& disk = *disks[i];
        const std::string blockNode = "/dev/" + disk.Name;
        const DeviceHost::Node node = host.Stat(blockNode);
        // The disk is opened through /dev/<Name>, and that node must still carry the number found
        // earlier.
        if (node.Kind != NodeKind::Block || node.Major != disk.Major || node.Minor != disk.Minor) {
            error = Refusal(disk.Named, "its disk has no block node " + blockNode);
            return false;
        }
        int failure = 0;
        std::string commandNode = disk.CommandNode;
        // A block node the user named gives way to the disk's sg node where one exists; an sg node
        // the user named is kept.
        if (commandNode == blockNode)
            if (const std::string sg = SgNodeOf(host, disk); !sg.empty()) commandNode = sg;
        opened[i].Transport = host.Open(commandNode, blockNode, failure);
        if (!opened[i].Transport) {
            error = Refusal(disk.Named, OpenFailure(failure));
            return false;
        }
    }
    // Probing starts only after every disk has been opened.
    for (size_t i = 0; i < disks.size(); ++i) {
        if (!disks[i]) continue;
        int denied = 0;
        std::vector<uint8_t> identity;
        if (!AnswersAta(opened[i], denied, identity)) {
            error = Refusal(disks[i]->Named, denied ? kNoRawIo : kNoAnswer);
            return false;
        }
    }
    for (size_t i = 0; i < disks.size(); ++i) descriptions[i] = disks[i] ? Description(*disks[i]) : "";
    devices = std::move(opened);
    return true;
}

bool FindSatDevices(const DeviceHost& host, const std::string& bootMedium, std::array<SatDevice, 4>& devices,
                    std::array<std::string, 4>& descriptions, std::vector<std::string>& lines,
                    std::string& error) {
    // Rights and /proc are checked up front, so a failure here stops the search instead of being
    // repeated as the reason for each disk.
    if (!host.HasRawIo()) {
        error = std::string(kPrefix) + "no right to send ATA commands: run as root (it takes CAP_SYS_RAWIO)";
        return false;
    }
    std::string text;
    for (const char* file : {"/proc/self/mountinfo", "/proc/swaps"})
        if (!host.ReadText(file, text)) {
            error = std::string(kPrefix) + "cannot read " + file + " to tell the disks in use; mount /proc";
            return false;
        }
    std::string bootDisk;
    // An empty ZELK_BOOT_MEDIUM leaves nothing out. A non-empty one must trace to a disk, or the
    // search stops.
    if (!bootMedium.empty() && (bootDisk = WholeDiskName(host, bootMedium)).empty()) {
        error = "zelk: ZELK_BOOT_MEDIUM=" + bootMedium +
                ": names no disk or partition of one, so the medium ZELK was booted from cannot be left out";
        return false;
    }

    std::vector<Found> found = ListDevices(host, bootDisk);
    // ata and places run in parallel: ChoosePositions maps places[i] to positions[i] for ata[i].
    // Each remaining device has a Place, because ListDevices left out those without one. The
    // pointers into `found` stay valid because it is not resized afterwards.
    std::vector<Found*> ata;
    std::vector<DiskPlace> places;
    for (Found& each : found) {
        if (!each.LeftOut.empty()) continue;
        OpenFound(host, each);
        if (!each.LeftOut.empty()) continue;
        ata.push_back(&each);
        places.push_back(*each.Place);
    }
    const std::vector<int> positions = ChoosePositions(places);
    std::array<SatDevice, 4> chosen;
    std::array<std::string, 4> texts;
    std::array<const Found*, 4> at{};
    for (size_t i = 0; i < ata.size(); ++i) {
        Found& disk = *ata[i];
        // A negative position means the device got no room.
        if (positions[i] < 0) {
            disk.LeftOut = "more than four ATA disks: every position is taken";
            disk.Device = {};
            continue;
        }
        const auto position = static_cast<size_t>(positions[i]);
        chosen[position] = std::move(disk.Device);
        texts[position] = "/dev/" + disk.Name + " (" + PlaceText(*disk.Place) + ")";
        at[position] = &disk;
    }

    lines.clear();
    // There is one line per position 0..3, with "none" for an empty one, followed by the left-out
    // devices in the order of `found`.
    for (size_t position = 0; position < at.size(); ++position)
        lines.push_back("zelk: Drive " + std::to_string(position) + ": " +
                        (at[position] ? Subject(*at[position]) : std::string("none")));
    for (const Found& each : found)
        if (!each.LeftOut.empty()) lines.push_back("zelk: left out: " + Subject(each) + ": " + each.LeftOut);
    devices = std::move(chosen);
    descriptions = texts;
    return true;
}

}  // namespace sat
