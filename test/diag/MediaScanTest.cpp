// The media scans against a simulated drive, checked through the drive trace.
#include <gtest/gtest.h>

#include "ata/AtaDefs.h"
#include "diag/DriveBench.h"

namespace {

using scantest::DriveBench;
using scantest::DriveToml;
using scantest::TraceCommand;

constexpr uint32_t Capacity = 1'000'077;  // not a multiple of 256
constexpr uint32_t InnerStart = Capacity - 102'400;

// The reads of a scan cover [first, end) without gaps or overlap, each as a READ VERIFY of the slot.
void ExpectContiguous(const std::vector<TraceCommand>& reads, int slot, uint32_t first, uint32_t end) {
    ASSERT_FALSE(reads.empty());
    uint32_t next = first;
    for (const TraceCommand& r : reads) {
        ASSERT_EQ(r.Slot, slot);
        ASSERT_EQ(r.Lba(), next);
        ASSERT_EQ(r.Dh & 0xF0, 0xE0 | (slot % 2) << 4);
        next += r.Count();
    }
    EXPECT_EQ(next, end);
}

TEST(MediaScan, ErrorFreeDriveGetsTheReadCountsOfEachScan) {
    DriveBench bench(DriveToml(0, Capacity), Capacity);
    CZelk& z = bench.Zelk();

    ASSERT_TRUE(z.ScanOuterArea(0));
    auto reads = bench.Commands(ata::CmdReadVerify);
    EXPECT_EQ(reads.size(), 1200u);
    ExpectContiguous(reads, 0, 0, 307'200);

    ASSERT_TRUE(z.ScanInnerArea(0));
    reads = bench.Commands(ata::CmdReadVerify);
    reads.erase(reads.begin(), reads.begin() + 1200);
    EXPECT_EQ(reads.size(), 400u);
    ExpectContiguous(reads, 0, InnerStart, Capacity);
    EXPECT_EQ(reads.back().Lba() + reads.back().Count() - 1, Capacity - 1);

    ASSERT_TRUE(z.ScanAllArea(0));
    reads = bench.Commands(ata::CmdReadVerify);
    reads.erase(reads.begin(), reads.begin() + 1600);
    EXPECT_EQ(reads.size(), (Capacity + 255) / 256);
    ExpectContiguous(reads, 0, 0, Capacity);
    EXPECT_EQ(reads.back().Count(), Capacity % 256);

    EXPECT_EQ(z.AbortFlag, 0);
    EXPECT_EQ(bench.Record(0).StepCode, 0);
    EXPECT_EQ(bench.Record(0).ErrEntryCount, 0);
}

TEST(MediaScan, QuickScansFillTheirTenCellsOfRow19) {
    DriveBench bench(DriveToml(2, Capacity), Capacity);
    ASSERT_TRUE(bench.Zelk().ScanOuterArea(2));
    // Columns 15..65: the runner's ten, the outer scan's ten, the inner scan's ten, the seek test's 21.
    EXPECT_EQ(bench.Marks(19, 0x99, 15, 65),
              std::string(10, '.') + std::string(10, '#') + std::string(31, '.'));
    ASSERT_TRUE(bench.Zelk().ScanInnerArea(2));
    EXPECT_EQ(bench.Marks(19, 0x99, 15, 65),
              std::string(10, '.') + std::string(20, '#') + std::string(21, '.'));
    EXPECT_EQ(bench.Commands(ata::CmdReadVerify).front().Slot, 2);
}

// 6,449 MB: span 6,000 MB in 50 cells of 120 MB on row 18; the last 449 MB add none.
TEST(MediaScan, WholeDriveBarFillsFiftyCellsOfRow18) {
    constexpr uint32_t sectors = 12'595'704;
    ASSERT_EQ(static_cast<uint32_t>(sectors * double{0.000512f}), 6449u);
    DriveBench bench(DriveToml(1, sectors), sectors);
    ASSERT_TRUE(bench.Zelk().ScanAllArea(1));
    EXPECT_EQ(bench.Marks(18, 0x99, 14, 66), "." + std::string(50, '#') + "..");
    EXPECT_EQ(bench.Commands(ata::CmdReadVerify).size(), (sectors + 255) / 256);
}

// Below 1,000 MB the bar is scaled to the whole drive rather than left empty.
TEST(MediaScan, SmallDriveStillFillsTheWholeDriveBar) {
    DriveBench bench(DriveToml(0, Capacity), Capacity);  // 512 MB: a cell every 10 MB
    ASSERT_TRUE(bench.Zelk().ScanAllArea(0));
    EXPECT_EQ(bench.Marks(18, 0x99, 14, 66), "." + std::string(50, '#') + "..");
}

// A drive below 150 MB: the outer scan stops at its last sector; one below a chunk: one read.
TEST(MediaScan, SmallDrivesAreReadToTheirLastSectorAndNoFurther) {
    for (uint32_t sectors : {200'000u, 100u}) {
        DriveBench bench(DriveToml(0, sectors), sectors);
        ASSERT_TRUE(bench.Zelk().ScanOuterArea(0));
        ASSERT_TRUE(bench.Zelk().ScanAllArea(0));
        const auto reads = bench.Commands(ata::CmdReadVerify);
        const size_t perScan = (sectors + 255) / 256;
        ASSERT_EQ(reads.size(), 2 * perScan) << sectors;
        for (const TraceCommand& r : reads) EXPECT_LE(r.Lba() + r.Count(), sectors);
        EXPECT_EQ(reads.back().Err, 0);
    }
}

}  // namespace
