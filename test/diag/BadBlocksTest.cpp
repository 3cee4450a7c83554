// The command-error analysis and the bad-block list, driven by failing reads of a simulated drive.
#include <gtest/gtest.h>

#include "ata/AtaDefs.h"
#include "diag/DriveBench.h"
#include "diag/TestAddress.h"

namespace {

using scantest::DriveBench;
using scantest::DriveToml;
using scantest::TraceCommand;

constexpr uint32_t Capacity = 1'000'077;

TEST(BadBlocks, UnreadableSectorIsRecordedAndSkipped) {
    DriveBench bench(DriveToml(0, Capacity, "unreadable = [1000]"), Capacity);
    CZelk& z = bench.Zelk();
    ASSERT_TRUE(z.ScanOuterArea(0));
    const DriveResult& r = bench.Record(0);
    EXPECT_EQ(r.BadBlockCount, 1);
    EXPECT_EQ(r.ErrEntryCount, 1);
    EXPECT_EQ(z.Outcome, OutcomeNone);

    // The failing command as issued (chunk 768..1023) and the registers the drive gave back.
    const RegisterCapture& c = r.ErrCmdRegs[0];
    EXPECT_EQ(c.Step, StepOuterScan);
    EXPECT_EQ(std::vector<uint8_t>(c.Regs, c.Regs + 7),
              (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x03, 0x00, 0xE0, ata::CmdReadVerify}));
    const RegisterCapture& s = r.ErrStatusRegs[0];
    EXPECT_EQ(s.Step, StepOuterScan);
    EXPECT_EQ(s.Regs[0], ata::ErrorUNC);
    EXPECT_EQ(std::vector<uint8_t>(s.Regs + 2, s.Regs + 5), (std::vector<uint8_t>{0xE8, 0x03, 0x00}));
    EXPECT_EQ(s.Regs[5] & 0x0F, 0);
    EXPECT_TRUE(s.Regs[6] & ata::StatusERR);
    EXPECT_EQ(s.Restored, 0);

    // The sense data were asked right after the failing read; the scan went on at 1001.
    const auto commands = bench.Commands();
    ASSERT_GE(commands.size(), 6u);
    EXPECT_EQ(commands[3].Lba(), 768u);
    EXPECT_EQ(commands[4].Cmd, ata::CmdReadSense);
    EXPECT_EQ(commands[4].Dh, 0xA0);
    EXPECT_EQ(commands[5].Cmd, ata::CmdReadVerify);
    EXPECT_EQ(commands[5].Lba(), 1001u);
    EXPECT_EQ(commands[5].Count(), 256u);
    EXPECT_GE(commands.back().Lba() + commands.back().Count(), 307'200u);
}

TEST(BadBlocks, TenthEntryEndsTheTestWithBadBlockLimit) {
    DriveBench bench(DriveToml(0, Capacity,
                               "unreadable = [5000, 10000, 15000, 20000, 25000, 30000, 35000, "
                               "40000, 45000, 50000, 55000]"),
                     Capacity);
    CZelk& z = bench.Zelk();
    EXPECT_FALSE(z.ScanOuterArea(0));
    EXPECT_EQ(z.Outcome, OutcomeBadBlockLimit);
    EXPECT_EQ(bench.Record(0).StepCode, StepOuterScan);
    EXPECT_EQ(bench.Record(0).ErrEntryCount, 10);
    EXPECT_EQ(bench.Record(0).BadBlockCount, 10);
    const auto commands = bench.Commands();
    EXPECT_EQ(commands.back().Cmd, ata::CmdReadSense);  // nothing read after the tenth
    EXPECT_LE(commands[commands.size() - 2].Lba(), 50'000u);
}

struct SenseCase {
    const char* Faulty;
    uint8_t Outcome;
};

TEST(BadBlocks, SenseDataOtherThanAReadErrorEndTheTest) {
    const SenseCase cases[] = {
        {"faulty = [{ lba = 2000, key = 4, asc = 0 }]", OutcomeHardwareError},
        {"faulty = [{ lba = 2000, key = 5, asc = 4 }]", OutcomeHardwareError},
        {"faulty = [{ lba = 2000, key = 3, asc = 19 }]", OutcomeUnclassified},  // ASC 13h
        {"unreadable = [2000]\nreject = [\"FB\"]", OutcomeSenseFailed},
    };
    for (const SenseCase& c : cases) {
        DriveBench bench(DriveToml(0, Capacity, c.Faulty), Capacity);
        EXPECT_FALSE(bench.Zelk().ScanOuterArea(0)) << c.Faulty;
        EXPECT_EQ(bench.Zelk().Outcome, c.Outcome) << c.Faulty;
        EXPECT_EQ(bench.Record(0).StepCode, StepOuterScan);
        EXPECT_EQ(bench.Record(0).ErrEntryCount, 0) << c.Faulty;
        EXPECT_EQ(bench.Record(0).BadBlockCount, 0) << c.Faulty;
    }
}

// A drive that hangs in the test command is told apart from a medium error, and is not asked
// for sense data (that would only wait out another time-out).
TEST(BadBlocks, HungDriveEndsTheTestWithDeviceTimeout) {
    DriveBench bench(DriveToml(0, Capacity, "hang = [\"40\"]"), Capacity);
    CZelk& z = bench.Zelk();
    z.TimeoutSeconds = 1;
    EXPECT_FALSE(z.ScanOuterArea(0));
    EXPECT_EQ(z.ErrorKind, BusyTimeout);
    EXPECT_EQ(z.Outcome, OutcomeDeviceTimeout);
    EXPECT_EQ(bench.Record(0).StepCode, StepOuterScan);
    EXPECT_EQ(bench.Record(0).ErrEntryCount, 0);
    EXPECT_TRUE(bench.Commands(ata::CmdReadSense).empty());
}

// The sense key and ASC are read where the drive's family puts them.
TEST(BadBlocks, SenseDataAreReadAtTheFamilysOffsets) {
    struct Family {
        const char* Model;
        uint16_t Code;
    };
    const Family families[] = {
        {"TALVERO TS30120AY", 0x0C63}, {"TALVERO TN4010AX", 0x0C17}, {scantest::BenchModel, 0}};
    for (const Family& f : families) {
        DriveBench medium(DriveToml(0, Capacity, "unreadable = [2000]", f.Model), Capacity, f.Code);
        EXPECT_TRUE(medium.Zelk().ScanOuterArea(0)) << f.Model;
        EXPECT_EQ(medium.Record(0).ErrEntryCount, 1) << f.Model;
        DriveBench other(DriveToml(0, Capacity, "faulty = [{ lba = 2000, key = 3, asc = 19 }]", f.Model),
                         Capacity, f.Code);
        EXPECT_FALSE(other.Zelk().ScanOuterArea(0)) << f.Model;
        EXPECT_EQ(other.Zelk().Outcome, OutcomeUnclassified) << f.Model;
    }
}

// A failing LBA the drive reports outside the chunk it was reading does not steer the scan.
TEST(BadBlocks, ReportedLbaOutsideTheChunkStandsForItsFirstSector) {
    const auto reported = [](uint32_t lba) {
        RegisterBlock r;
        r.SectorNumber = static_cast<uint8_t>(lba);
        r.CylinderLow = static_cast<uint8_t>(lba >> 8);
        r.CylinderHigh = static_cast<uint8_t>(lba >> 16);
        r.DeviceHead = static_cast<uint8_t>(0xE0 | (lba >> 24 & 0x0F));
        return r;
    };
    EXPECT_EQ(tests::FailedLbaInChunk(reported(0x1234567), 0x1234500, 256), 0x1234567u);
    EXPECT_EQ(tests::FailedLbaInChunk(reported(0x12345FF), 0x1234500, 256), 0x12345FFu);
    EXPECT_EQ(tests::FailedLbaInChunk(reported(0x1234600), 0x1234500, 256), 0x1234500u);
    EXPECT_EQ(tests::FailedLbaInChunk(reported(0x12344FF), 0x1234500, 256), 0x1234500u);
    EXPECT_EQ(tests::FailedLbaInChunk(reported(0), 1000, 99), 1000u);
}

struct EndCase {
    bool (CZelk::*Scan)(int);
    uint32_t Bad;        // LBA in the last chunk
    size_t Reads;        // reads of the scan
    uint32_t LastFirst;  // first sector of the last read
};

// A bad sector in the last chunk: the rest of the drive is read in one more read; at the very
// last sector the scan ends right after recording it.
TEST(BadBlocks, BadSectorInTheLastChunk) {
    constexpr size_t wholeReads = (Capacity + 255) / 256;
    const EndCase cases[] = {
        {&CZelk::ScanInnerArea, Capacity - 1, 400, Capacity - 256},
        {&CZelk::ScanInnerArea, Capacity - 100, 401, Capacity - 99},
        {&CZelk::ScanAllArea, Capacity - 1, wholeReads, Capacity - Capacity % 256},
        {&CZelk::ScanAllArea, Capacity - 50, wholeReads + 1, Capacity - 49},
    };
    for (const EndCase& c : cases) {
        DriveBench bench(DriveToml(0, Capacity, "unreadable = [" + std::to_string(c.Bad) + "]"), Capacity);
        EXPECT_TRUE((bench.Zelk().*c.Scan)(0)) << c.Bad;
        EXPECT_EQ(bench.Record(0).BadBlockCount, 1);
        const auto reads = bench.Commands(ata::CmdReadVerify);
        ASSERT_EQ(reads.size(), c.Reads) << c.Bad;
        EXPECT_EQ(reads.back().Lba(), c.LastFirst);
        EXPECT_EQ(reads.back().Lba() + reads.back().Count(), Capacity);
    }
}

// A bad sector near the end that is not in the last chunk: the next read is cut at the end of
// the drive instead of running past it. The first bad sector shifts the chunks so that the
// second one falls into a chunk that ends 44 sectors before the end.
TEST(BadBlocks, NoReadRunsPastTheEndAfterABadSector) {
    DriveBench bench(DriveToml(0, Capacity, "unreadable = [999520, 999977]"), Capacity);
    EXPECT_TRUE(bench.Zelk().ScanAllArea(0));
    EXPECT_EQ(bench.Zelk().Outcome, OutcomeNone);
    EXPECT_EQ(bench.Record(0).BadBlockCount, 2);
    const auto reads = bench.Commands(ata::CmdReadVerify);
    for (const TraceCommand& r : reads) EXPECT_LE(r.Lba() + r.Count(), Capacity) << r.Lba();
    EXPECT_EQ(reads[reads.size() - 2].Lba(), 999'777u);
    EXPECT_EQ(reads.back().Lba(), 999'978u);
    EXPECT_EQ(reads.back().Count(), 99u);
}

}  // namespace
