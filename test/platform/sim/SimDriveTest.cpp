// The simulated drives as the program meets them: bus behaviour, faults, vendor data by family,
// timing, trace and what the drives keep between runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "ata/Ata.h"
#include "ata/AtaDefs.h"
#include "platform/sim/SimIde.h"
#include "platform/sim/SimPc.h"
#include "support/SimFixture.h"

namespace {

using namespace ata;

// Builds one drive block for the bay text: slot, model, 20,000,000 sectors and zero timing, with
// extra appended as given so a test can add fault or vendor keys. Each extra key must end in a
// newline, or the next key would run onto its line.
std::string Drive(const std::string& model, const std::string& extra = "", int slot = 0) {
    return "[[drive]]\nslot = " + std::to_string(slot) + "\nmodel = \"" + model +
           "\"\nsectors = 20000000\ntiming = \"zero\"\n" + extra;
}

// CAta with the program's command shapes, for driving the simulated drives.
struct Host : CAta {
    // Slot runs from 0 to 3: Slot / 2 picks the channel passed to Execute and Slot % 2 picks the
    // device bit in device/head.
    int Slot = 0;
    // Allocates the transfer buffers up front and expects success, since every helper below reads
    // or writes them.
    explicit Host(int slot = 0) : Slot(slot) { EXPECT_TRUE(AllocBuffers(65536, 32768)); }
    // The shift binds tighter than the OR, so slot 3 gives 3 % 2 = 1, shifted to bit 4, on top of
    // DeviceHeadChs.
    uint8_t Chs() const { return static_cast<uint8_t>(DeviceHeadChs | (Slot % 2) << 4); }
    // A nonzero overrideSectors makes the transfer length come from SectorOverride rather than the
    // task file. The flag is cleared afterwards so a later command issued through LoadTaskFile is
    // not affected. Slots 2 and 3 pass true to Execute.
    bool Run(AtaProtocol protocol, uint16_t overrideSectors = 0) {
        UseSectorOverride = overrideSectors ? 1 : 0;
        SectorOverride = overrideSectors;
        bool ok = Execute(Slot / 2 != 0, protocol);
        UseSectorOverride = 0;
        return ok;
    }
    // Packs a 28-bit LBA into the task file: bits 0-7 to sector number, 8-15 to cylinder low,
    // 16-23 to cylinder high, and 24-27 into the low nibble of device/head. For example,
    // 0x01020304 gives 04, 03, 02 and a nibble of 1. Any bits above 27 are dropped.
    bool Lba(uint8_t command, uint32_t lba, uint8_t count, AtaProtocol protocol) {
        LoadTaskFile(0, count, static_cast<uint8_t>(lba), static_cast<uint8_t>(lba >> 8),
                     static_cast<uint8_t>(lba >> 16),
                     static_cast<uint8_t>(DeviceHeadLba | (Slot % 2) << 4 | (lba >> 24 & 0x0F)), command);
        return Run(protocol);
    }
    // Sends the sense command with a sector count of 0 and forces a one-sector PIO read through
    // the override.
    bool Sense() {
        LoadTaskFile(0, 0, 0, 0, 0, Chs(), CmdReadSense);
        return Run(PioIn, 1);
    }
    // Only the read data and read thresholds subcommands carry the vendor count and number values;
    // others send zeros there. The protocol defaults to NonData, so callers pass PioIn for the
    // data subcommands.
    bool Smart(uint8_t sub, AtaProtocol protocol = NonData) {
        bool data = sub == SmartReadData || sub == SmartReadThresholds;
        LoadTaskFile(sub, data ? SmartVendorSectorCount : 0, data ? SmartVendorSectorNumber : 0, SmartCylLow,
                     SmartCylHigh, Chs(), CmdSmart);
        return Run(protocol);
    }
    // The count register is 0 for the test-log page and 1 for any other page, while the sector
    // override sets how much data actually moves.
    bool ReadLog(uint8_t page, uint16_t sectors) {
        LoadTaskFile(page, page == LogPageTestLog ? 0 : 1, 0, 0, 0, Chs(), CmdReadLogPage);
        return Run(PioIn, sectors);
    }
    // Writes the test-log page as two sectors (1024 bytes) although the count register says 1.
    bool WriteLog() {
        LoadTaskFile(LogPageTestLog, 1, 0, 0, 0, Chs(), CmdWriteLogPage);
        return Run(PioOut, 2);
    }
    // Fills the task file directly rather than through LoadTaskFile, so the family's exact
    // register values reach the drive. The direction follows the command: PioOut for the reserved
    // write, PioIn otherwise, one sector either way.
    bool Reserved(uint8_t command, uint8_t cl, uint8_t ch, uint8_t dh, uint8_t sc) {
        TaskFile = {0, sc, 0, cl, ch, dh, command, 0};
        return Run(command == CmdWriteReserved ? PioOut : PioIn, 1);
    }
    // Reverses the packing in Lba from the registers left after a failed command. For example, 777
    // = 0x309 reads back as cylinder low 0x03 and sector number 0x09.
    uint32_t FailingLba() const {
        return (Registers.DeviceHead & 0x0Fu) << 24 | Registers.CylinderHigh << 16 |
               Registers.CylinderLow << 8 | Registers.SectorNumber;
    }
};

// A missing file yields an empty vector, because the first getline fails.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Only slot 0 is configured, so the secondary channel's ports read 0xFF. Selecting the absent
// device on the primary channel reads 0 from both status ports, and selecting the master again
// restores its ready status.
TEST(SimBus, FloatingChannelAndMissingSlave) {
    simtest::SimFixture pc(Drive("TALVERO TN60102AY"));
    platform::PortIo& io = *platform::Pc().Ports;
    for (uint16_t port = 0x171; port <= 0x177; ++port) EXPECT_EQ(io.In8(port), 0xFF) << port;
    EXPECT_EQ(io.In8(0x376), 0xFF);
    io.Out8(0x1F6, 0xB0);  // the missing slave
    EXPECT_EQ(io.In8(0x1F7), 0x00);
    EXPECT_EQ(io.In8(0x3F6), 0x00);
    io.Out8(0x1F6, 0xA0);
    EXPECT_EQ(io.In8(0x1F7), StatusDRDY | StatusDSC);
}

// With no DRQ pending, a data-port write is dropped and a read returns zeros without changing
// status. The buffer read after that shows the 0x5A pattern was not kept.
TEST(SimBus, DataPortWithoutDrqIsIgnored) {
    simtest::SimFixture pc(Drive("TALVERO TN60102AY"));
    platform::PortIo& io = *platform::Pc().Ports;
    uint32_t junk[128];
    std::memset(junk, 0x5A, sizeof junk);
    io.OutStr32(0x1F0, junk, 128);  // nothing asked for data
    EXPECT_EQ(io.In8(0x1F7), StatusDRDY | StatusDSC);
    io.InStr32(0x1F0, junk, 128);
    EXPECT_EQ(junk[0], 0u);
    Host host;
    host.LoadTaskFile(0, 1, 0, 0, 0, 0xA0, CmdReadBuffer);
    ASSERT_TRUE(host.Run(PioIn));
    EXPECT_EQ(host.ReadBuffer[0], 0x00);  // the ignored write never reached the buffer
}

// Without zero timing the command takes simulated time, so BSY is seen straight after IDENTIFY is
// written. The loop polls the alternate status until BSY clears. Reading 128 dwords (512 bytes)
// empties the block, which drops DRQ.
TEST(SimBus, StatusBitsThroughACommand) {
    simtest::SimFixture pc(R"([[drive]]
slot = 0
model = "TALVERO TN60102AY"
sectors = 20000000
)");  // realistic timing
    platform::PortIo& io = *platform::Pc().Ports;
    io.Out8(0x1F6, 0xA0);
    io.Out8(0x1F2, 1);
    io.Out8(0x1F7, CmdIdentify);
    EXPECT_EQ(io.In8(0x3F6) & (StatusBSY | StatusDRQ), StatusBSY);
    uint8_t status;
    while ((status = io.In8(0x3F6)) & StatusBSY) {
    }
    EXPECT_EQ(status, StatusDRDY | StatusDSC | StatusDRQ);
    uint32_t data[128];
    io.InStr32(0x1F0, data, 128);
    EXPECT_EQ(io.In8(0x1F7), StatusDRDY | StatusDSC);
}

// KeyAt and AscAt are the byte offsets of the sense key and ASC within the sense sector for each
// model.
struct SenseCase {
    const char* Model;
    int KeyAt, AscAt;
};

class SimSense : public ::testing::TestWithParam<SenseCase> {};

// Verifying 100 sectors from 700 reaches unreadable LBA 777, fails with UNC and reports 777 in the
// registers. The sense data then holds key 3 and ASC 0x11 at the family's offsets. Bytes 18-20
// carry the configured sense_location. A later successful verify resets the key and ASC to zero.
TEST_P(SimSense, FamilyLayoutAfterFailureAndAfterSuccess) {
    simtest::SimFixture pc(
        Drive(GetParam().Model, "unreadable = [777]\nsense_location = [0x21, 0x22, 0x23]\n"));
    Host host;
    ASSERT_FALSE(host.Lba(CmdReadVerify, 700, 100, NonData));
    EXPECT_EQ(host.Registers.Error, ErrorUNC);
    EXPECT_EQ(host.FailingLba(), 777u);
    ASSERT_TRUE(host.Sense());
    EXPECT_EQ(host.ReadBuffer[GetParam().KeyAt], 0x03);
    EXPECT_EQ(host.ReadBuffer[GetParam().AscAt], 0x11);
    EXPECT_EQ(host.ReadBuffer[18], 0x21);
    EXPECT_EQ(host.ReadBuffer[19], 0x22);
    EXPECT_EQ(host.ReadBuffer[20], 0x23);
    ASSERT_TRUE(host.Sense());  // reading the sense data does not change it
    EXPECT_EQ(host.ReadBuffer[GetParam().KeyAt], 0x03);

    ASSERT_TRUE(host.Lba(CmdReadVerify, 0, 16, NonData));
    ASSERT_TRUE(host.Sense());
    EXPECT_EQ(host.ReadBuffer[GetParam().KeyAt], 0x00);
    EXPECT_EQ(host.ReadBuffer[GetParam().AscAt], 0x00);
}

// The model absent from the table gets offsets 2 and 13, the same layout as the first case.
INSTANTIATE_TEST_SUITE_P(Families, SimSense,
                         ::testing::Values(SenseCase{"TALVERO TN60102AY", 2, 13},   // 0C58h
                                           SenseCase{"TALVERO TS30064AY", 4, 5},    // 0C63h
                                           SenseCase{"TALVERO TN4010AX", 2, 12},    // 0C17h
                                           SenseCase{"TALVERO TZ9999ZZ", 2, 13}));  // not in the table

// The read of 4 sectors from 998 delivers 998 and 999 and stops at the faulty 1000. The 0xEE fill
// shows where data arrived: offset 1024 = 2 × 512 is the start of the failing sector. The sense
// data then gives the configured key 4 and ASC 0x15 at offsets 2 and 13.
TEST(SimFaults, FaultyGivesItsSenseAndReadSectorsStopsThere) {
    simtest::SimFixture pc(Drive("TALVERO TN60102AY", "faulty = [{ lba = 1000, key = 4, asc = 0x15 }]\n"));
    Host host;
    std::memset(host.ReadBuffer, 0xEE, 4096);
    ASSERT_FALSE(host.Lba(CmdReadSectors, 998, 4, PioIn));
    EXPECT_EQ(host.ErrorKind, DeviceError);
    EXPECT_EQ(host.FailingLba(), 1000u);
    EXPECT_NE(host.ReadBuffer[0], 0xEE);     // sectors 998 and 999 arrived
    EXPECT_EQ(host.ReadBuffer[1024], 0xEE);  // the failing one did not
    ASSERT_TRUE(host.Sense());
    EXPECT_EQ(host.ReadBuffer[2], 0x04);
    EXPECT_EQ(host.ReadBuffer[13], 0x15);
    // A write does not cure a hardware fault.
    std::memset(host.WriteBuffer, 0, 512);
    ASSERT_TRUE(host.Lba(CmdWriteSectors, 1000, 1, PioOut));
    EXPECT_FALSE(host.Lba(CmdReadVerify, 1000, 1, NonData));
}

// An entry of two hex digits names an opcode; one with a slash also names a feature value. So only
// SmartEnable is refused among the SMART calls, and CmdSeek fails while READ VERIFY passes.
TEST(SimFaults, RejectAbortsTheNamedCommandsOnly) {
    simtest::SimFixture pc(Drive("TALVERO TN60102AY", "reject = [\"70\", \"B0/D8\"]\n"));
    Host host;
    EXPECT_FALSE(host.Lba(CmdSeek, 1234, 0, NonData));
    EXPECT_STREQ(host.ErrorText, "Aborted Command");
    EXPECT_TRUE(host.Lba(CmdReadVerify, 1234, 1, NonData));
    EXPECT_FALSE(host.Smart(SmartEnable));
    EXPECT_TRUE(host.Smart(SmartReturnStatus));
}

// The first seek succeeds and the read verify hangs until the 60 s timeout. The lower bound allows
// one BIOS tick (54925 µs) less than 60 s. A soft reset does not clear the hang: WaitReady and
// even a seek then time out. The 2 s limit keeps that wait short.
TEST(SimFaults, HangKeepsBusySetForGood) {
    simtest::SimFixture pc(Drive("TALVERO TN60102AY", "hang = [\"40\"]\n"));
    Host host;
    host.TimeoutSeconds = 60;
    EXPECT_TRUE(host.Lba(CmdSeek, 5, 0, NonData));
    const uint64_t start = pc.NowUs();
    EXPECT_FALSE(host.Lba(CmdReadVerify, 5, 1, NonData));
    EXPECT_EQ(host.ErrorKind, BusyTimeout);
    EXPECT_GT(pc.NowUs() - start, 60'000'000u - 54925);  // 60 s counted in whole BIOS ticks
    host.SoftReset(false);
    host.TimeoutSeconds = 2;
    EXPECT_FALSE(host.WaitReady(0));
    EXPECT_FALSE(host.Lba(CmdSeek, 5, 0, NonData));
    EXPECT_EQ(host.ErrorKind, BusyTimeout);
}

class SimBuffer : public ::testing::TestWithParam<bool> {};

// Writes the pattern k % 16 to the drive buffer and reads it back. In shifted mode each byte comes
// from the next position, so byte 0 reads 1 and byte 15 reads 0.
TEST_P(SimBuffer, ReadBufferReturnsTheLastBlockShiftedOrNot) {
    const bool shifted = GetParam();
    simtest::SimFixture pc(Drive("TALVERO TN60102AY", shifted ? "buffer = \"shifted\"\n" : ""));
    Host host;
    for (int k = 0; k < 512; ++k) host.WriteBuffer[k] = static_cast<uint8_t>(k % 16);
    host.LoadTaskFile(0, 1, 0, 0, 0, 0xA0, CmdWriteBuffer);
    ASSERT_TRUE(host.Run(PioOut));
    host.LoadTaskFile(0, 1, 0, 0, 0, 0xA0, CmdReadBuffer);
    ASSERT_TRUE(host.Run(PioIn));
    for (int k = 0; k < 512; ++k) ASSERT_EQ(host.ReadBuffer[k], shifted ? (k + 1) % 16 : k % 16) << k;
}

INSTANTIATE_TEST_SUITE_P(Modes, SimBuffer, ::testing::Bool());

// The vendor log page is aborted until EnableVendorCommands succeeds, and a soft reset revokes
// that again.
TEST(SimVendor, RefusedUntilTheKeyThenUntilReset) {
    simtest::SimFixture pc(Drive("TALVERO TN60102AY"));
    Host host;
    EXPECT_FALSE(host.ReadLog(LogPageErrors, 8));
    EXPECT_STREQ(host.ErrorText, "Aborted Command");
    ASSERT_TRUE(host.EnableVendorCommands(0));
    EXPECT_TRUE(host.ReadLog(LogPageErrors, 8));
    host.SoftReset(false);
    ASSERT_TRUE(host.WaitReady(0));
    EXPECT_FALSE(host.ReadLog(LogPageErrors, 8));
}

// A drive from another supplier accepts no vendor enable and no sense command, yet still answers
// the standard SMART status.
TEST(SimVendor, OtherSuppliersDrivesHaveNoVendorCommands) {
    simtest::SimFixture pc(Drive("ORBICON OD-2100AT"));
    Host host;
    EXPECT_FALSE(host.EnableVendorCommands(0));
    EXPECT_FALSE(host.Sense());
    EXPECT_TRUE(host.Smart(SmartReturnStatus));
}

// Stride is the distance in bytes between log entries; BigEndianSeconds gives the byte order of
// the seconds field.
struct LogCase {
    const char* Model;
    uint16_t Stride;
    bool BigEndianSeconds;
};

class SimErrorLog : public ::testing::TestWithParam<LogCase> {};

// The page expected empty reports count 0 at byte 2 and the other reports 2, which ties them to
// log32 and log31. Entries start at offset 256. Info 0x01020304 is stored big-endian at bytes 3-6,
// and sensor -2 as 0xFF 0xFE at 28-29. Seconds sit at 44-47: 3661 = 0x00000E4D, read in the
// family's byte order.
TEST_P(SimErrorLog, PagesLaidOutByFamily) {
    simtest::SimFixture pc(Drive(GetParam().Model, R"(log31 = [{ key = 3, asc = 0x11, ascq = 0 },
         { key = 4, asc = 0x15, ascq = 1, info = 0x01020304, sensor = -2, seconds = 3661 }]
log32 = []
)"));
    Host host;
    ASSERT_TRUE(host.EnableVendorCommands(0));
    ASSERT_TRUE(host.ReadLog(LogPageErrorsSecond, 8));
    EXPECT_EQ(host.ReadBuffer[2], 0);
    ASSERT_TRUE(host.ReadLog(LogPageErrors, 8));
    EXPECT_EQ(host.ReadBuffer[2], 2);
    const uint8_t* first = host.ReadBuffer + 256;
    EXPECT_EQ(first[2], 3);
    EXPECT_EQ(first[13], 0x11);
    const uint8_t* second = first + GetParam().Stride;
    EXPECT_EQ(second[2], 4);
    EXPECT_EQ(second[13], 0x15);
    EXPECT_EQ(second[14], 1);
    EXPECT_EQ(second[3], 0x01);
    EXPECT_EQ(second[6], 0x04);
    EXPECT_EQ(second[28], 0xFF);
    EXPECT_EQ(second[29], 0xFE);
    uint32_t seconds = GetParam().BigEndianSeconds
                           ? uint32_t(second[44]) << 24 | second[45] << 16 | second[46] << 8 | second[47]
                           : uint32_t(second[47]) << 24 | second[46] << 16 | second[45] << 8 | second[44];
    EXPECT_EQ(seconds, 3661u);
}

INSTANTIATE_TEST_SUITE_P(Families, SimErrorLog,
                         ::testing::Values(LogCase{"TALVERO TN50040SB", 256, false},   // 0C53h
                                           LogCase{"TALVERO TN60102AY", 128, true}));  // 0C58h

// Vendor commands are enabled here, so the abort comes from the family having no error log, not
// from a missing key.
TEST(SimVendor, FamiliesWithoutAnErrorLogAbortItsPages) {
    simtest::SimFixture pc(Drive("TALVERO TK2010AT"));
    Host host;
    ASSERT_TRUE(host.EnableVendorCommands(0));
    EXPECT_FALSE(host.ReadLog(LogPageErrors, 8));
}

// Cl, Ch, Dh and Sc are the register values at which the family accepts reserved-area access.
struct ReservedCase {
    const char* Model;
    int Slot;
    const char* SenseLocation;
    uint8_t Cl, Ch, Dh, Sc;
};

class SimReserved : public ::testing::TestWithParam<ReservedCase> {};

// Writing with Cl + 1 is refused, so only the exact registers are accepted. A write and read-back
// at the right place match over 512 bytes. The state dump records the registers in decimal through
// %d, so 0x13 appears as 19.
TEST_P(SimReserved, WrittenAndReadAtTheFamilysPlaceOnly) {
    const ReservedCase& c = GetParam();
    simtest::ScratchDir dir;
    std::string bay = "[machine]\nstate = \"" + dir.Path() + "\"\n" +
                      Drive(c.Model, std::string("sense_location = ") + c.SenseLocation + "\n", c.Slot);
    simtest::SimFixture pc(bay);
    Host host(c.Slot);
    ASSERT_TRUE(host.EnableVendorCommands(c.Slot));
    for (int i = 0; i < 512; ++i) host.WriteBuffer[i] = static_cast<uint8_t>(i ^ 0x5A);
    EXPECT_FALSE(host.Reserved(CmdWriteReserved, static_cast<uint8_t>(c.Cl + 1), c.Ch, c.Dh, c.Sc));
    ASSERT_TRUE(host.Reserved(CmdWriteReserved, c.Cl, c.Ch, c.Dh, c.Sc)) << host.ErrorText;
    ASSERT_TRUE(host.Reserved(CmdReadReserved, c.Cl, c.Ch, c.Dh, c.Sc));
    EXPECT_EQ(host.CountMismatches(0, 0, 512), 0u);
    std::string json = simtest::DumpJson(pc.Bay());
    char regs[64];
    std::snprintf(regs, sizeof regs,
                  "\"where\": \"reserved\", \"cl\": %d, \"ch\": %d, \"dh\": %d, \"sc\": %d", c.Cl, c.Ch, c.Dh,
                  c.Sc);
    EXPECT_NE(json.find(regs), std::string::npos) << json;
}

// The slots cover 0 to 3, so both channels and both device positions are exercised.
INSTANTIATE_TEST_SUITE_P(
    Families, SimReserved,
    ::testing::Values(ReservedCase{"TALVERO TN60102AY", 0, "[0, 1, 0x10]", 0x13, 0x01, 0xA0, 0},  // 0C58h
                      ReservedCase{"TALVERO TN4010AX", 1, "[2, 3, 4]", 0x06, 0x02, 0x50, 1},      // 0C17h
                      ReservedCase{"TALVERO TR4010AV", 2, "[7, 0xFE, 0]", 0x01, 0x07, 0xE0, 0},   // 09CEh
                      ReservedCase{"TALVERO TK5010AXH", 3, "[0, 1, 2]", 0xD8, 0x00, 0xB0, 0},     // 0C3Fh, H
                      ReservedCase{"TALVERO TK5010AXP", 0, "[0, 1, 2]", 0xE0, 0x00, 0xA0, 0},     // 0C3Fh
                      ReservedCase{"TALVERO TK3010AVH", 0, "[0, 1, 2]", 0xB2, 0x00, 0xA0, 0},     // 0C35h, H
                      ReservedCase{"TALVERO TK3010AVN", 0, "[5, 6, 7]", 0x09, 0x05, 0xE0, 0}));   // 0C35h

// Two runs share one state directory, the second with corrupt read-back, which leaves exactly one
// byte of the 1024 wrong. The pattern i * 3 wraps modulo 256 and its first bytes are 0x00, 0x03,
// 0x06, the "000306" the dump must begin with. dh 160 is 0xA0 and sc 1 matches the count sent by
// WriteLog.
TEST(SimVendor, LogPageA0WrittenAndReadBack) {
    simtest::ScratchDir dir;
    for (bool corrupt : {false, true}) {
        simtest::SimFixture pc("[machine]\nstate = \"" + dir.Path() + "\"\n" +
                               Drive("TALVERO TN70120AY", corrupt ? "log_readback = \"corrupt\"\n" : ""));
        Host host;
        for (int i = 0; i < 1024; ++i) host.WriteBuffer[i] = static_cast<uint8_t>(i * 3);
        ASSERT_TRUE(host.EnableVendorCommands(0));
        ASSERT_TRUE(host.WriteLog()) << host.ErrorText;
        ASSERT_TRUE(host.ReadLog(LogPageTestLog, 2));
        EXPECT_EQ(host.CountMismatches(0, 0, 1024), corrupt ? 1u : 0u);
        // A reserved-area family has no log page A0h, and this one no reserved area.
        EXPECT_FALSE(host.Reserved(CmdWriteReserved, 0x04, 0x00, 0xE0, 0));
    }
    simtest::SimFixture pc("[machine]\nstate = \"" + dir.Path() + "\"\n" + Drive("TALVERO TN70120AY"));
    std::string json = simtest::DumpJson(pc.Bay());
    EXPECT_NE(
        json.find(
            "\"where\": \"page-a0\", \"cl\": 0, \"ch\": 0, \"dh\": 160, \"sc\": 1, \"bytes\": \"000306"),
        std::string::npos)
        << json.substr(0, 300);
    // A second "page-a0" after the first shows each run appended its own record.
    size_t first = json.find("page-a0");
    EXPECT_NE(json.find("page-a0", first + 1), std::string::npos);  // both runs' records, in order
}

// The first fixture's block ends before the second starts, so the state written there is what the
// second run loads.
TEST(SimState, WriteCuresUnreadableAndOutlivesTheRun) {
    simtest::ScratchDir dir;
    const std::string bay = "[machine]\nstate = \"" + dir.Path() + "\"\n" +
                            Drive("TALVERO TN60102AY", "unreadable = [4242, 4300]\n");
    {
        simtest::SimFixture pc(bay);
        Host host;
        // The 200-sector verify from 4200 stops at 4242. After 4242 is written, the same verify
        // stops at the next unreadable LBA, 4300.
        EXPECT_FALSE(host.Lba(CmdReadVerify, 4200, 200, NonData));
        EXPECT_EQ(host.FailingLba(), 4242u);
        std::memset(host.WriteBuffer, 0, 512);
        ASSERT_TRUE(host.Lba(CmdWriteSectors, 4242, 1, PioOut));
        ASSERT_TRUE(host.Lba(CmdWriteSectors, 17, 1, PioOut));
        EXPECT_FALSE(host.Lba(CmdReadVerify, 4200, 200, NonData));
        EXPECT_EQ(host.FailingLba(), 4300u);
    }
    simtest::SimFixture pc(bay);
    Host host;
    // 90 sectors from 4200 end at 4289: 4242 is covered and 4300 is not, so success shows the cure
    // outlived the run.
    EXPECT_TRUE(host.Lba(CmdReadVerify, 4200, 90, NonData));
    ASSERT_TRUE(host.Lba(CmdReadSectors, 4242, 1, PioIn));
    EXPECT_EQ(host.CountMismatches(0, 0, 512), 0u);  // reads back the zeros written last run
    std::string json = simtest::DumpJson(pc.Bay());
    // written_lbas keeps write order, 4242 before 17, not sorted order.
    EXPECT_EQ(json,
              "{\"drives\": [{\"slot\": 0, \"model\": \"TALVERO TN60102AY\", \"written_lbas\": [4242, 17], "
              "\"test_logs\": []}]}\n");
}

// The state is kept per drive, so another model on the same slot does not see LBA 9 written by the
// first.
TEST(SimState, ADifferentDriveOnTheSlotStartsEmpty) {
    simtest::ScratchDir dir;
    const std::string machine = "[machine]\nstate = \"" + dir.Path() + "\"\n";
    {
        simtest::SimFixture pc(machine + Drive("TALVERO TN60102AY"));
        Host host;
        ASSERT_TRUE(host.Lba(CmdWriteSectors, 9, 1, PioOut));
    }
    simtest::SimFixture pc(machine + Drive("TALVERO TS30064AY"));
    EXPECT_EQ(simtest::DumpJson(pc.Bay()).find("[9]"), std::string::npos);
}

// The first run writes LBA 9 so the state file exists. The second only reads, and the unchanged
// inode and modification nanoseconds show the file was neither rewritten nor replaced.
TEST(SimState, ARunThatWritesNothingLeavesTheFileAlone) {
    simtest::ScratchDir dir;
    const std::string bay = "[machine]\nstate = \"" + dir.Path() + "\"\n" + Drive("TALVERO TN60102AY");
    {
        simtest::SimFixture pc(bay);
        Host host;
        ASSERT_TRUE(host.Lba(CmdWriteSectors, 9, 1, PioOut));
    }
    // The state file's name is built from the model and the sector count.
    const std::string file = dir.File("TALVERO_TN60102AY++20000000.toml");
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    {
        simtest::SimFixture pc(bay);
        Host host;
        EXPECT_TRUE(host.Lba(CmdReadVerify, 0, 100, NonData));
        ASSERT_TRUE(host.Lba(CmdReadSectors, 9, 1, PioIn));
    }
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // never replaced
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// The state path is renamed away after the fixture starts, so saving the written LBA fails.
// KeepState returns false with a message naming the drive's slot and model. Once the path is back,
// a later call succeeds.
TEST(SimState, AWriteThatCannotBeKeptIsReported) {
    simtest::ScratchDir dir;
    simtest::SimFixture pc("[machine]\nstate = \"" + dir.File("st") + "\"\n" + Drive("TALVERO TN60102AY"));
    std::filesystem::rename(dir.File("st"), dir.File("gone"));
    Host host;
    ASSERT_TRUE(host.Lba(CmdWriteSectors, 9, 1, PioOut));
    std::string error;
    EXPECT_FALSE(pc.Pc().KeepState(error));
    EXPECT_NE(error.find("zelk: the state of drive 0 (\"TALVERO TN60102AY\") could not be saved"),
              std::string::npos)
        << error;
    std::filesystem::rename(dir.File("gone"), dir.File("st"));
    EXPECT_TRUE(pc.Pc().KeepState(error));
}

// In exceeded mode RETURN STATUS answers with the exceeded signature. The attribute table starts
// at offset 2, 12 bytes per entry, so id 194 sits at e[12]. Raw 0x0102030405 is stored low byte
// first from e[5] to e[9]. All 512 bytes sum to 0 modulo 256. Threshold entries give the id at
// byte 2 and the threshold at byte 3.
TEST(SimSmart, StatusDataAndThresholds) {
    simtest::SimFixture pc(Drive("TALVERO TN60102AY", R"(smart = "exceeded"
attributes = [{ id = 5, flags = 0x33, value = 90, worst = 36, raw = 0x0102030405, threshold = 36 },
              { id = 194, flags = 0x22, value = 100, worst = 99, raw = 40, threshold = 0 }]
)"));
    Host host;
    ASSERT_TRUE(host.Smart(SmartEnable));
    ASSERT_TRUE(host.Smart(SmartReturnStatus));
    EXPECT_EQ(host.Registers.CylinderLow, SmartExceededCylLow);
    EXPECT_EQ(host.Registers.CylinderHigh, SmartExceededCylHigh);
    ASSERT_TRUE(host.Smart(SmartReadData, PioIn));
    const uint8_t* e = host.ReadBuffer + 2;
    EXPECT_EQ(e[0], 5);
    EXPECT_EQ(e[1], 0x33);
    EXPECT_EQ(e[3], 90);
    EXPECT_EQ(e[4], 36);
    EXPECT_EQ(e[5], 0x05);
    EXPECT_EQ(e[9], 0x01);
    EXPECT_EQ(e[12], 194);
    uint8_t sum = 0;
    for (int i = 0; i < 512; ++i) sum = static_cast<uint8_t>(sum + host.ReadBuffer[i]);
    EXPECT_EQ(sum, 0);
    ASSERT_TRUE(host.Smart(SmartReadThresholds, PioIn));
    EXPECT_EQ(host.ReadBuffer[2], 5);
    EXPECT_EQ(host.ReadBuffer[3], 36);
    // Without the vendor values the drive does not answer READ DATA.
    host.LoadTaskFile(SmartReadData, 0, 0, SmartCylLow, SmartCylHigh, 0xA0, CmdSmart);
    EXPECT_FALSE(host.Run(PioIn));
}

// With no smart key the drive answers the normal signature; "unsupported" makes every subcommand
// abort.
TEST(SimSmart, HealthyByDefaultAndUnsupportedAbortsEverything) {
    {
        simtest::SimFixture pc(Drive("TALVERO TN60102AY"));
        Host host;
        ASSERT_TRUE(host.Smart(SmartReturnStatus));
        EXPECT_EQ(host.Registers.CylinderLow, SmartCylLow);
        EXPECT_EQ(host.Registers.CylinderHigh, SmartCylHigh);
    }
    simtest::SimFixture pc(Drive("TALVERO TN60102AY", "smart = \"unsupported\"\n"));
    Host host;
    for (uint8_t sub : {SmartEnable, SmartReturnStatus}) EXPECT_FALSE(host.Smart(sub));
    EXPECT_FALSE(host.Smart(SmartReadData, PioIn));
}

// Slot 1 is channel 0, device 1, so dh is F0 for LBA commands. Verifying from 256 puts 01 in cl,
// and a count of 0 means 256 sectors, which reaches unreadable 300 and fails. The reset shows up
// as a channel line, not a command line.
TEST(SimTrace, OneLinePerCommandInTheDocumentedFormat) {
    simtest::ScratchDir dir;
    simtest::SimFixture pc(Drive("TALVERO TN60102AY", "unreadable = [300]\n", 1), dir.File("trace"));
    Host host(1);
    ASSERT_TRUE(host.Lba(CmdReadSectors, 0x10, 2, PioIn));
    ASSERT_FALSE(host.Lba(CmdReadVerify, 256, 0, NonData));
    host.SoftReset(false);
    auto lines = Lines(dir.File("trace"));
    ASSERT_EQ(lines.size(), 3u);
    const std::regex command(
        "t=[0-9]+ slot=[0-3] cmd=[0-9A-F]{2} fea=[0-9A-F]{2} cnt=[0-9A-F]{2} sn=[0-9A-F]{2} cl=[0-9A-F]{2} "
        "ch=[0-9A-F]{2} dh=[0-9A-F]{2} st=[0-9A-F]{2} err=[0-9A-F]{2} xfer=[0-9]+");
    EXPECT_TRUE(std::regex_match(lines[0], command)) << lines[0];
    EXPECT_NE(lines[0].find(" slot=1 cmd=20 fea=00 cnt=02 sn=10 cl=00 ch=00 dh=F0 st=50 err=00 xfer=2"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find(" cmd=40 fea=00 cnt=00 sn=00 cl=01 ch=00 dh=F0 st=51 err=40 xfer=0"),
              std::string::npos)
        << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("t=[0-9]+ chan=0 srst"))) << lines[2];
}

// With realistic timing, 1200 verifies of 256 sectors cover 307200 sectors, 157,286,400 bytes, and
// must take 10 to 20 simulated seconds. The seeks use a linear congruential sequence; the shift
// discards its low bits, which repeat with short periods. The mean seek must fall between 4 and 20
// ms.
TEST(SimTiming, QuickTestShapedWorkTakesDriveTime) {
    simtest::SimFixture pc(R"([[drive]]
slot = 0
model = "TALVERO TN60102AY"
sectors = 20000000
)");
    Host host;
    uint64_t start = pc.NowUs();
    for (uint32_t lba = 0; lba < 307200; lba += 256) ASSERT_TRUE(host.Lba(CmdReadVerify, lba, 0, NonData));
    const double outerSeconds = (pc.NowUs() - start) / 1e6;
    EXPECT_GT(outerSeconds, 10.0);  // 150 MB at some 12 MB/s, plus the overheads
    EXPECT_LT(outerSeconds, 20.0);
    start = pc.NowUs();
    uint32_t random = 1;
    for (int i = 0; i < 100; ++i) {
        random = random * 22695477u + 1;
        ASSERT_TRUE(host.Lba(CmdSeek, (random >> 4) % 20000000u, 0, NonData));
    }
    const double seekMs = (pc.NowUs() - start) / 1e3 / 100;
    EXPECT_GT(seekMs, 4.0);
    EXPECT_LT(seekMs, 20.0);
}

// A full 256-sector verify must cost under 100 µs of simulated time when timing is zero.
TEST(SimTiming, ZeroTimingCostsOnlyTheBus) {
    simtest::SimFixture pc(Drive("TALVERO TN60102AY"));
    Host host;
    const uint64_t start = pc.NowUs();
    ASSERT_TRUE(host.Lba(CmdReadVerify, 1000000, 0, NonData));
    EXPECT_LT(pc.NowUs() - start, 100u);
}

}  // namespace

namespace {

// Writes the bay file to disk and builds the simulated PC from it directly. The inner block ends
// the run before the dump tool reads the state. Writing zeros through the reserved area gives 512
// zero bytes, dumped as 1024 hex digits.
TEST(SimState, ZelkbayDumpShowsWhatARunWrote) {
    simtest::ScratchDir dir;
    const std::string bayText = "[machine]\nstate = \"state\"\n" + Drive("TALVERO TN60102AY", "", 2);
    {
        std::ofstream(dir.File("bay.toml")) << bayText;
        sim::BayConfig bay;
        sim::BayError error;
        ASSERT_TRUE(sim::LoadBayFile(dir.File("bay.toml"), bay, error)) << error.Message();
        sim::SimPc pc(bay, {}, simtest::OpenStore(bay));
        pc.Install();
        Host host(2);
        std::memset(host.WriteBuffer, 0, 512);
        ASSERT_TRUE(host.Lba(CmdWriteSectors, 123456, 1, PioOut));
        ASSERT_TRUE(host.EnableVendorCommands(2));
        ASSERT_TRUE(host.Reserved(CmdWriteReserved, 0x13, 0x01, 0xA0, 0));
    }
    // Runs the dump tool from the build directory on the same bay file and collects everything it
    // prints.
    const std::string command = std::string(ZELK_BINARY_DIR) + "/zelkbay dump " + dir.File("bay.toml");
    std::FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string json;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;) json.append(chunk, n);
    // Exit status 0 means the tool read the state without error.
    EXPECT_EQ(pclose(out), 0);
    const std::string zeros(1024, '0');
    EXPECT_EQ(json,
              "{\"drives\": [{\"slot\": 2, \"model\": \"TALVERO TN60102AY\", \"written_lbas\": [123456], "
              "\"test_logs\": [{\"where\": \"reserved\", \"cl\": 19, \"ch\": 1, \"dh\": 160, \"sc\": 0, "
              "\"bytes\": \"" +
                  zeros + "\"}]}]}\n");
}

}  // namespace
