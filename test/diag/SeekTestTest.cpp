// The random seek test and its process-wide generator.
#include <gtest/gtest.h>

#include "ata/AtaDefs.h"
#include "diag/DriveBench.h"
#include "diag/SeekTest.h"

namespace {

using scantest::DriveBench;
using scantest::DriveToml;
using scantest::TraceCommand;

// Each test that runs the seek test starts the process-wide generator afresh, as a new run of
// the program does, and puts back what it found.
class SeekTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = tests::SeekRandom().State;
        tests::SeekRandom().State = 1;
    }
    void TearDown() override { tests::SeekRandom().State = saved_; }

private:
    uint32_t saved_ = 0;
};

TEST(SeekRandom, FirstDrawsOfARun) {
    tests::CSeekRandom random;
    EXPECT_EQ(random.Next(), 346);
    EXPECT_EQ(random.Next(), 130);
    EXPECT_EQ(random.Next(), 10982);
    tests::CSeekRandom again;
    EXPECT_EQ(again.NextTarget(20'000'000), 7'805'670u);
    // A target in the last 64 sectors is pulled back to capacity - 64; a tiny capacity gives 0.
    tests::CSeekRandom near;
    EXPECT_EQ(near.NextTarget(167'805'700), 167'805'636u);
    tests::CSeekRandom tiny;
    EXPECT_EQ(tiny.NextTarget(0), 0u);
}

TEST_F(SeekTest, FirstSeekOfARunGoesToTheSameSector) {
    const std::pair<uint32_t, uint32_t> cases[] = {{20'000'000, 7'805'670}, {12'706'560, 2'620'390}};
    for (const auto& [capacity, first] : cases) {
        tests::SeekRandom().State = 1;
        DriveBench bench(DriveToml(0, capacity), capacity);
        ASSERT_TRUE(bench.Zelk().RandomSeekTest(0));
        const auto commands = bench.Commands();
        ASSERT_EQ(commands.size(), 2000u);
        EXPECT_EQ(commands[0].Cmd, ata::CmdSeek);
        EXPECT_EQ(commands[0].Lba(), first);
        EXPECT_EQ(commands[0].Dh & 0xF0, 0xE0);
        for (size_t i = 0; i < commands.size(); ++i) {
            const TraceCommand& c = commands[i];
            ASSERT_EQ(c.Cmd, i < 1000 ? ata::CmdSeek : ata::CmdReadSectors) << i;
            ASSERT_EQ(c.Cnt, i < 1000 ? 0 : 64) << i;
            ASSERT_LE(c.Lba(), capacity - 64) << i;
        }
        EXPECT_EQ(commands[1000].Xfer, 64u);
    }
}

TEST_F(SeekTest, SecondTestOfTheRunContinuesTheSequence) {
    constexpr uint32_t capacity = 20'000'000;
    tests::CSeekRandom fresh;
    for (int i = 0; i < 2000; ++i) fresh.NextTarget(capacity);
    DriveBench bench(DriveToml(3, capacity), capacity);
    ASSERT_TRUE(bench.Zelk().RandomSeekTest(3));
    ASSERT_TRUE(bench.Zelk().RandomSeekTest(3));
    const auto seeks = bench.Commands(ata::CmdSeek);
    ASSERT_EQ(seeks.size(), 2000u);
    EXPECT_EQ(seeks[1000].Lba(), fresh.NextTarget(capacity));
    EXPECT_EQ(seeks[1000].Slot, 3);
    EXPECT_EQ(seeks[1000].Dh & 0xF0, 0xF0);
    // Both phases fill their ten cells of row 19: columns 45..64.
    EXPECT_EQ(bench.Marks(19, 0x99, 44, 65), "." + std::string(20, '#') + ".");
}

TEST_F(SeekTest, FailingSeekIsAHardwareErrorWithoutSenseData) {
    DriveBench bench(DriveToml(0, 20'000'000, "reject = [\"70\"]"), 20'000'000);
    EXPECT_FALSE(bench.Zelk().RandomSeekTest(0));
    EXPECT_EQ(bench.Zelk().Outcome, OutcomeHardwareError);
    EXPECT_EQ(bench.Record(0).ErrEntryCount, 0);
    const auto commands = bench.Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].Cmd, ata::CmdSeek);
}

TEST_F(SeekTest, HungSeekIsADeviceTimeout) {
    DriveBench bench(DriveToml(0, 20'000'000, "hang = [\"70\"]"), 20'000'000);
    bench.Zelk().TimeoutSeconds = 1;
    EXPECT_FALSE(bench.Zelk().RandomSeekTest(0));
    EXPECT_EQ(bench.Zelk().Outcome, OutcomeDeviceTimeout);
}

// A READ SECTORS over an unreadable sector is recorded as a bad block of step 5 and the test goes
// on with the next target.
TEST_F(SeekTest, UnreadableSectorUnderARandomReadIsRecorded) {
    constexpr uint32_t capacity = 20'000'000;
    tests::CSeekRandom fresh;
    for (int i = 0; i < 1000; ++i) fresh.NextTarget(capacity);
    const uint32_t firstRead = fresh.NextTarget(capacity);
    DriveBench bench(DriveToml(0, capacity, "unreadable = [" + std::to_string(firstRead + 10) + "]"),
                     capacity);
    ASSERT_TRUE(bench.Zelk().RandomSeekTest(0));
    EXPECT_EQ(bench.Record(0).BadBlockCount, 1);
    EXPECT_EQ(bench.Record(0).ErrCmdRegs[0].Step, StepSeekTest);
    EXPECT_EQ(bench.Record(0).ErrCmdRegs[0].Regs[6], ata::CmdReadSectors);
    EXPECT_EQ(bench.Commands(ata::CmdReadSectors).size(), 1000u);
    EXPECT_EQ(bench.Commands(ata::CmdReadSense).size(), 1u);
}

}  // namespace
