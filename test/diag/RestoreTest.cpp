// Restoration of the bad blocks a test recorded.
#include <gtest/gtest.h>

#include "ata/AtaDefs.h"
#include "diag/DriveBench.h"

namespace {

using scantest::DriveBench;
using scantest::DriveToml;
using scantest::TraceCommand;

constexpr uint32_t Capacity = 1'000'077;

// from must not exceed all.size(), or the iterator moves past the end.
std::vector<TraceCommand> After(const std::vector<TraceCommand>& all, size_t from) {
    return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
}

// Dh is 0xA0 plus the device bit 0x10 for odd slots, so slot 3 expects 0xB0. Cnt 0 and Sn 1 are
// checked on every SET FEATURES of the restoration.
void ExpectSetFeatures(const TraceCommand& c, int slot, uint8_t feature) {
    EXPECT_EQ(c.Slot, slot);
    EXPECT_EQ(c.Cmd, ata::CmdSetFeatures);
    EXPECT_EQ(c.Fea, feature);
    EXPECT_EQ(c.Cnt, 0);
    EXPECT_EQ(c.Sn, 1);
    EXPECT_EQ(c.Dh, 0xA0 | (slot % 2) << 4);
}

// Dh must have the LBA-mode bits 0xE0 plus the slot's device bit, and the command must move
// exactly one sector without an error.
void ExpectBlockCommand(const TraceCommand& c, int slot, uint8_t command, uint32_t lba) {
    EXPECT_EQ(c.Slot, slot);
    EXPECT_EQ(c.Cmd, command);
    EXPECT_EQ(c.Lba(), lba);
    EXPECT_EQ(c.Cnt, 1);
    EXPECT_EQ(c.Dh & 0xF0, 0xE0 | (slot % 2) << 4);
    EXPECT_EQ(c.Err, 0);
}

// Secondary slave: every command of the restoration goes to that drive.
TEST(Restore, RewritesAndReadsBackEachBlockBetweenTheCacheSwitches) {
    // Sectors 1000 and 70000 both lie inside the outer scan's first 307,200 sectors, so that scan
    // records two bad blocks.
    DriveBench bench(DriveToml(3, Capacity, "unreadable = [1000, 70000]"), Capacity);
    CZelk& z = bench.Zelk();
    ASSERT_TRUE(z.ScanOuterArea(3));
    ASSERT_EQ(bench.Record(3).BadBlockCount, 2);
    // The trace so far is counted so that the restoration's commands can be cut out with After.
    const size_t before = bench.Commands().size();

    ASSERT_TRUE(z.RestoreBadBlocks(3));
    const auto restore = After(bench.Commands(), before);
    // Eight commands: two SET FEATURES before the blocks, a write and a read-back for each of the
    // two blocks, and two SET FEATURES after. Under the ATA standard, 0x55/0xAA turn read
    // look-ahead off/on and 0x82/0x02 turn the write cache off/on.
    ASSERT_EQ(restore.size(), 8u);
    ExpectSetFeatures(restore[0], 3, 0x55);
    ExpectSetFeatures(restore[1], 3, 0x82);
    ExpectBlockCommand(restore[2], 3, ata::CmdWriteSectors, 1000);
    ExpectBlockCommand(restore[3], 3, ata::CmdReadSectors, 1000);
    ExpectBlockCommand(restore[4], 3, ata::CmdWriteSectors, 70000);
    ExpectBlockCommand(restore[5], 3, ata::CmdReadSectors, 70000);
    ExpectSetFeatures(restore[6], 3, 0xAA);
    ExpectSetFeatures(restore[7], 3, 0x02);
    EXPECT_EQ(bench.Record(3).ErrStatusRegs[0].Restored, 1);
    EXPECT_EQ(bench.Record(3).ErrStatusRegs[1].Restored, 1);

    // The panel, and two runs of 20 filled cells: columns 20..39 and 40..59.
    EXPECT_EQ(bench.Pc().Row(13).substr(16, 46), "Currently restoring Bad Blocks in the HDD.....");
    // Columns 19..60 give 42 marks: two blocks fill 40 cells with one unfilled cell on each side.
    EXPECT_EQ(bench.Marks(14, 0x22, 19, 60), "." + std::string(40, '#') + ".");

    // The rewritten sectors read again.
    z.ClearTestCounters(3);
    // After the counters are cleared, the rewritten sectors read without error, so the new scan
    // finds no bad blocks.
    EXPECT_TRUE(z.ScanOuterArea(3));
    EXPECT_EQ(bench.Record(3).BadBlockCount, 0);
}

TEST(Restore, OneBlockFillsThirtyNineCells) {
    DriveBench bench(DriveToml(0, Capacity, "unreadable = [4242]"), Capacity);
    ASSERT_TRUE(bench.Zelk().ScanOuterArea(0));
    ASSERT_TRUE(bench.Zelk().RestoreBadBlocks(0));
    EXPECT_EQ(bench.Marks(14, 0x22, 19, 60), "." + std::string(39, '#') + "..");
}

// A second test of the drive in the same run: only its own blocks are rewritten; the earlier
// test's entries are left as they are.
TEST(Restore, RewritesOnlyTheBlocksOfTheTestThatOfferedIt) {
    // Sector 999000 lies in the inner area, which starts at Capacity − 102,400 = 897,677, and
    // sector 1000 lies in the outer area. So the first test's entry is index 0 and the second
    // test's entry is index 1.
    DriveBench bench(DriveToml(0, Capacity, "unreadable = [1000, 999000]"), Capacity);
    CZelk& z = bench.Zelk();
    ASSERT_TRUE(z.ScanInnerArea(0));  // first test: 999000
    z.ClearTestCounters(0);
    ASSERT_TRUE(z.ScanOuterArea(0));  // second test: 1000
    ASSERT_EQ(bench.Record(0).ErrEntryCount, 2);
    ASSERT_EQ(bench.Record(0).BadBlockCount, 1);
    const size_t before = bench.Commands().size();

    ASSERT_TRUE(z.RestoreBadBlocks(0));
    const auto writes = bench.Commands(ata::CmdWriteSectors);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].Lba(), 1000u);
    // Six commands: the two SET FEATURES on each side of the run and one write/read pair for the
    // single block.
    EXPECT_EQ(After(bench.Commands(), before).size(), 6u);
    EXPECT_EQ(bench.Record(0).ErrStatusRegs[0].Restored, 0);
    EXPECT_EQ(bench.Record(0).ErrStatusRegs[1].Restored, 1);
}

// Entries whose reported address is not a sector of the failed media read are never written.
TEST(Restore, WritesNothingWhereTheFailedReadWasNot) {
    struct Case {
        const char* Name;
        uint8_t Command;
        uint32_t Reported;
    };
    const Case cases[] = {
        {"outside the chunk", ata::CmdReadVerify, 5000},
        {"not a media read", ata::CmdSmart, 800},
    };
    for (const Case& c : cases) {
        DriveBench bench(DriveToml(0, Capacity), Capacity);
        DriveResult& r = bench.Record(0);
        // The entries are filled in by hand. The status entry's third and fourth bytes carry the
        // reported address (0x03E8 = 1000 in the next test), which here is 5000 or 800.
        r.ErrCmdRegs[0] = {StepOuterScan, {0x00, 0x00, 0x00, 0x03, 0x00, 0xE0, c.Command}, 0};
        r.ErrStatusRegs[0] = {StepOuterScan,
                              {ata::ErrorUNC, 0, static_cast<uint8_t>(c.Reported),
                               static_cast<uint8_t>(c.Reported >> 8), 0, 0xE0, 0x51},
                              0};
        r.ErrEntryCount = r.BadBlockCount = 1;
        // The call must return false, issue no write and leave the entry not restored.
        EXPECT_FALSE(bench.Zelk().RestoreBadBlocks(0)) << c.Name;
        EXPECT_TRUE(bench.Commands(ata::CmdWriteSectors).empty()) << c.Name;
        EXPECT_EQ(r.ErrStatusRegs[0].Restored, 0);
    }
}

// A reported Device/Head that names the master cannot turn a slave's restoration onto it.
TEST(Restore, DeviceIsTheSlotsWhateverTheDriveReported) {
    // Slot 1 is the primary slave. The status entry reports Dh 0xA0, yet the write must still
    // carry 0xF0, taken from the slot.
    DriveBench bench(DriveToml(1, Capacity), Capacity);
    DriveResult& r = bench.Record(1);
    r.ErrCmdRegs[0] = {StepOuterScan, {0x00, 0x00, 0x00, 0x03, 0x00, 0xF0, ata::CmdReadVerify}, 0};
    r.ErrStatusRegs[0] = {StepOuterScan, {ata::ErrorUNC, 0, 0xE8, 0x03, 0, 0xA0, 0x51}, 0};
    r.ErrEntryCount = r.BadBlockCount = 1;
    ASSERT_TRUE(bench.Zelk().RestoreBadBlocks(1));
    const auto writes = bench.Commands(ata::CmdWriteSectors);
    ASSERT_EQ(writes.size(), 1u);
    ExpectBlockCommand(writes[0], 1, ata::CmdWriteSectors, 1000);
}

TEST(Restore, RefusedCacheSwitchEndsItBeforeAnyWrite) {
    // The simulated drive rejects opcode EF, which is SET FEATURES. So the first cache switch
    // fails, only that one SET FEATURES appears in the trace, and no block is written.
    DriveBench bench(DriveToml(0, Capacity, "unreadable = [1000]\nreject = [\"EF\"]"), Capacity);
    ASSERT_TRUE(bench.Zelk().ScanOuterArea(0));
    EXPECT_FALSE(bench.Zelk().RestoreBadBlocks(0));
    EXPECT_TRUE(bench.Commands(ata::CmdWriteSectors).empty());
    EXPECT_EQ(bench.Commands(ata::CmdSetFeatures).size(), 1u);
    EXPECT_EQ(bench.Record(0).ErrStatusRegs[0].Restored, 0);
}

}  // namespace
