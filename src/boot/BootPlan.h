// What the boot image's init decides from what it reads, apart from the calls that read it: the
// entry chosen in GRUB's menu (kernel parameters), the stick's report partition, the name of this
// boot's report file and the lines that end an unattended run. Kept free of system calls so that
// the tests can give it any input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace boot {

// The entry, from the kernel's command line (/proc/cmdline):
//   zelk.bus=ports   the legacy IDE ports, with no ATA driver loaded (any other value is handed to
//                    ZELK_BUS as it is: sat, sat:/dev/sda,...; without it: sat)
//   zelk.args=S,C    zelk's arguments, separated by commas: an unattended run that powers off
struct BootOptions {
    std::string Bus = "sat";
    std::vector<std::string> Args;
    bool Ports() const { return Bus == "ports"; }
    bool Unattended() const { return !Args.empty(); }
};
BootOptions ParseCommandLine(const std::string& commandLine);

// The report partition's FAT boot sector: the label and volume serial number the image gives it,
// and its size in 512-byte sectors (image/build.sh makes it 8 MiB). Only a partition of that size
// is read: a drive under test may be slow to read or failing.
inline constexpr char ReportLabel[] = "ZELK";
inline constexpr uint32_t ReportSerial = 0x5A454C4B;
inline constexpr uint64_t ReportSectors = 16384;
// Whether a partition's first sector is the report partition's boot sector (FAT12/16 or FAT32).
bool IsReportPartition(const uint8_t* sector, size_t size);

// The report file of a boot that starts at `now` (UTC), in the partition's report folder:
// "2026-12-13_06-34-24.jsonl" (FAT allows no colon).
std::string ReportFileName(std::time_t now);

// The lines an unattended run leaves on the screen: zelk's exit status and, when its last report
// line is the object of a test, that test's code and verdict.
std::vector<std::string> UnattendedSummary(int exitStatus, const std::string& lastReportLine);

// The last complete line of a report file's text ("" when there is none).
std::string LastLine(const std::string& text);

}  // namespace boot
