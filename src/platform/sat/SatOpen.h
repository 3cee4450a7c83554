// Opening ZELK_BUS=sat:DEV0,DEV1,DEV2,DEV3: the devices at positions 0..3 (`-` or an empty item
// leaves a position empty, missing trailing items too). Everything that could hurt a disk the
// kernel uses is refused before a single command goes out, with one line for standard error:
//   - a path that is not a whole disk (/dev/sdX) or its SCSI generic node (/dev/sgN): a
//     partition (the kernel would pass its ATA commands to the whole disk), a file, a missing
//     path; symlinks (/dev/disk/by-id/...) are followed first;
//   - the same disk at two positions, also as its block node and its sg node;
//   - a disk that is mounted, has a mounted partition, backs swap, or is held by an md array or a
//     device-mapper device (/proc/self/mountinfo, /proc/swaps, the holders in sysfs), and, when it
//     is opened, one the kernel will not give with O_EXCL; an sg node counts as its disk;
//   - no right to send pass-through commands (CAP_SYS_RAWIO, which root has).
// Then one command goes out to each device, ATA PASS-THROUGH IDENTIFY DEVICE; a device that does
// not answer it (an NVMe drive, a USB bridge without SAT, an ATAPI device) is refused as well.
// The block node stays open with O_EXCL for the run; commands go to the disk's sg node when the
// sg driver has one.
//
// ZELK_BUS=sat without a list finds the disks itself (FindSatDevices below).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sat/SatBus.h"

namespace sat {

// What opening needs from this computer. Every path is written as the system sees it (/dev,
// /sys, /proc); `root` is put before it, so that tests can answer from a tree of their own.
class DeviceHost {
public:
    enum class NodeKind { Missing, Block, Char, Other };
    struct Node {
        NodeKind Kind = NodeKind::Missing;
        unsigned Major = 0, Minor = 0;
    };

    explicit DeviceHost(std::string root = {}) : root_(std::move(root)) {}
    virtual ~DeviceHost() = default;

    // The path with every symlink followed; empty when it leads nowhere.
    virtual std::string Resolve(const std::string& path) const;
    virtual Node Stat(const std::string& path) const;
    virtual bool ReadText(const std::string& path, std::string& text) const;
    // Names in a directory (none when it is missing).
    virtual std::vector<std::string> List(const std::string& path) const;
    // CAP_SYS_RAWIO in this process's effective set (/proc/self/status).
    virtual bool HasRawIo() const;
    // Opens the disk for the run: `blockNode` with O_EXCL, and `commandNode` (the disk's sg node,
    // or the block node itself when it has none) for the commands. Null and the errno value on
    // failure.
    virtual std::unique_ptr<SgTransport> Open(const std::string& commandNode, const std::string& blockNode,
                                              int& error) const;

protected:
    std::string root_;
};

// The IDENTIFY probe's own limit: a bridge that does not understand the command may never answer.
inline constexpr uint32_t ProbeTimeoutMs = 15000;

// `list` is what follows "sat:". On success `devices` holds the opened positions and
// `descriptions` one text per position (empty where none), such as "/dev/sdb (sd 2:0:0:0)".
bool OpenSatDevices(std::string_view list, const DeviceHost& host, std::array<SatDevice, 4>& devices,
                    std::array<std::string, 4>& descriptions, std::string& error);

// ZELK_BUS=sat without a list: every ATA disk of this computer that answers IDENTIFY DEVICE
// through the pass-through, at the positions SatPositions.h chooses, each opened and held as the
// list opens one. Left out, each with its reason: a disk in use (mounted, a mounted partition,
// swap, held by md or device-mapper, refused with O_EXCL), the medium ZELK was booted from
// (`bootMedium`, ZELK_BOOT_MEDIUM: the block node of the disk or of a partition of it, or its
// directory in /sys), devices that are not hard disks or do not answer IDENTIFY DEVICE (no
// command goes to a disk in use, the boot medium or a CD/DVD drive), and ATA disks beyond four.
// `lines` gets, for the user, one line per position and one per device left out:
//   zelk: Drive 1: /dev/sda  ata1.01 primary slave  TALVERO TN60102AY  serial TV0A12345678
//   zelk: Drive 3: none
//   zelk: left out: /dev/sdc  scsi 6:0:0:0 USB  SanDisk Cruzer: the medium ZELK was booted from ...
// No disk at all is no failure (every position empty). It fails, with one line in `error`, only
// where no disk can be chosen safely: no CAP_SYS_RAWIO, /proc not readable, a ZELK_BOOT_MEDIUM
// that names no disk.
bool FindSatDevices(const DeviceHost& host, const std::string& bootMedium, std::array<SatDevice, 4>& devices,
                    std::array<std::string, 4>& descriptions, std::vector<std::string>& lines,
                    std::string& error);

}  // namespace sat
