/*
 * Checks the helpers a boot relies on: kernel command-line options, recognising the report
 * partition from its FAT boot sector, naming a report file after the start time, taking the last
 * complete line of a report, and combining it with an exit status into a two-line summary. Each
 * test runs a table of inputs through one helper and names the failing input in its message.
 */
#include "boot/BootPlan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(BootPlan, TheMenuEntriesAsKernelParameters) {
    struct Case {
        const char* commandLine;
        std::string bus;
        std::vector<std::string> args;
        bool ports, unattended;
    } cases[] = {
        {"BOOT_IMAGE=/boot/vmlinuz quiet loglevel=3", "sat", {}, false, false},
        {"quiet zelk.bus=ports", "ports", {}, true, false},
        {"quiet zelk.args=S,C\n", "sat", {"S", "C"}, false, true},
        {"zelk.bus=sat:/dev/sda,-,/dev/sdb zelk.args=S", "sat:/dev/sda,-,/dev/sdb", {"S"}, false, true},
        {"zelk.bus= zelk.args=", "sat", {}, false, false},
        {"xzelk.bus=ports zelk.busy=1", "sat", {}, false, false},
    };
    // Unset or empty keys keep the defaults: bus "sat" and no arguments. Only the exact names
    // zelk.bus and zelk.args count, so xzelk.bus and zelk.busy are ignored. Arguments are split at
    // commas with the trailing newline dropped, and in these cases a run is unattended exactly
    // when arguments are given.
    for (const Case& c : cases) {
        const boot::BootOptions options = boot::ParseCommandLine(c.commandLine);
        EXPECT_EQ(options.Bus, c.bus) << c.commandLine;
        EXPECT_EQ(options.Args, c.args) << c.commandLine;
        EXPECT_EQ(options.Ports(), c.ports) << c.commandLine;
        EXPECT_EQ(options.Unattended(), c.unattended) << c.commandLine;
    }
}

// A FAT boot sector with the extended boot record at `offset` (26h for FAT12/16, 42h for FAT32).
std::vector<uint8_t> BootSector(size_t offset, uint32_t serial, const char* label, const char* type) {
    // Fills the extended boot record with a 0x29 marker, the serial in little-endian order, an
    // 11-byte label and an 8-byte type, and ends the sector with 55 AA.
    std::vector<uint8_t> sector(512, 0);
    sector[offset] = 0x29;
    for (int i = 0; i < 4; ++i) sector[offset + 1 + i] = static_cast<uint8_t>(serial >> (8 * i));
    std::memcpy(&sector[offset + 5], label, 11);
    std::memcpy(&sector[offset + 16], type, 8);
    sector[510] = 0x55;
    sector[511] = 0xAA;
    return sector;
}

TEST(BootPlan, TheReportPartitionByItsLabelAndSerial) {
    struct Case {
        std::vector<uint8_t> sector;
        bool found;
        const char* what;
    } cases[] = {
        {BootSector(0x26, 0x5A454C4B, "ZELK       ", "FAT12   "), true, "FAT12"},
        {BootSector(0x42, 0x5A454C4B, "ZELK       ", "FAT32   "), true, "FAT32"},
        {BootSector(0x26, 0x1234ABCD, "ZELK       ", "FAT16   "), false, "another serial"},
        {BootSector(0x26, 0x5A454C4B, "ZELKX      ", "FAT16   "), false, "another label"},
        {BootSector(0x26, 0x5A454C4B, "ZELK       ", "NTFS    "), false, "not FAT"},
    };
    // A sector matches only with the expected serial, the expected label and a FAT type.
    for (Case& c : cases)
        EXPECT_EQ(boot::IsReportPartition(c.sector.data(), c.sector.size()), c.found) << c.what;
    std::vector<uint8_t> unsigned_ = BootSector(0x26, 0x5A454C4B, "ZELK       ", "FAT12   ");
    unsigned_[511] = 0;
    // Without the 55 AA signature, or with fewer than 512 bytes, no partition is recognised.
    EXPECT_FALSE(boot::IsReportPartition(unsigned_.data(), unsigned_.size()));
    EXPECT_FALSE(boot::IsReportPartition(unsigned_.data(), 256));
}

TEST(BootPlan, OneReportFilePerBootNamedByItsStart) {
    // Seconds since the Unix epoch become the date and time in the file name, and 0 gives the
    // epoch itself.
    EXPECT_EQ(boot::ReportFileName(1797150864), "2026-12-13_08-34-24.jsonl");
    EXPECT_EQ(boot::ReportFileName(0), "1970-01-01_00-00-00.jsonl");
}

TEST(BootPlan, TheLastCompleteLine) {
    // Text after the last newline may be a torn write and is never returned. With no complete line
    // the result is empty.
    EXPECT_EQ(boot::LastLine("a\nb\n"), "b");
    EXPECT_EQ(boot::LastLine("a\nb\ntorn"), "b");
    EXPECT_EQ(boot::LastLine("only\n"), "only");
    EXPECT_EQ(boot::LastLine("torn"), "");
    EXPECT_EQ(boot::LastLine(""), "");
}

TEST(BootPlan, TheUnattendedRunsSummary) {
    const std::string tested =
        R"({"test":"COMPREHENSIVE TEST","drive":{"model":"TALVERO TN60102AY"},"abandoned":false,)"
        R"("code":{"text":"A00098"},"verdict":"FAIL","exit_status":152})";
    // The first line carries the exit status. The second carries the model, test, code text and
    // verdict of the last record, and for an abandoned record "abandoned" replaces the code and
    // verdict.
    EXPECT_EQ(boot::UnattendedSummary(152, tested),
              (std::vector<std::string>{"ZELK exit-code test of drive 0: exit status 152",
                                        "Drive 0: TALVERO TN60102AY, COMPREHENSIVE TEST code A00098 FAIL"}));
    const std::string abandoned =
        R"({"test":"QUICK TEST","drive":{"model":"M"},"abandoned":true,"code":null})";
    EXPECT_EQ(boot::UnattendedSummary(243, abandoned).back(), "Drive 0: M, QUICK TEST abandoned");
    // An empty, non-JSON or non-object last line gives the no-code message after the status line.
    for (const std::string& none : {std::string(), std::string("not json"), std::string("[1,2]")})
        EXPECT_EQ(boot::UnattendedSummary(240, none),
                  (std::vector<std::string>{"ZELK exit-code test of drive 0: exit status 240",
                                            "No test of drive 0 ended: no code."}))
            << none;
}

}  // namespace
