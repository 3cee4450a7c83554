// The buffer write/read test against a simulated drive.
#include <gtest/gtest.h>

#include "ata/AtaDefs.h"
#include "diag/DriveBench.h"

namespace {

using scantest::DriveBench;
using scantest::DriveToml;

TEST(BufferTest, FifteenWritesAndReadsOfOneBlockOnTheSlotsDrive) {
    DriveBench bench(DriveToml(1, 1'000'000), 1'000'000);
    ASSERT_TRUE(bench.Zelk().BufferWriteReadTest(1));
    const auto commands = bench.Commands();
    ASSERT_EQ(commands.size(), 30u);
    for (size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(commands[i].Cmd, i % 2 == 0 ? ata::CmdWriteBuffer : ata::CmdReadBuffer);
        EXPECT_EQ(commands[i].Slot, 1);
        EXPECT_EQ(commands[i].Dh, 0xB0);
        EXPECT_EQ(commands[i].Cnt, 1);
        EXPECT_EQ(commands[i].Xfer, 1u);
        EXPECT_EQ(commands[i].Err, 0);
    }
    // The last block sent was pattern 2.
    EXPECT_EQ(bench.Zelk().WriteBuffer[17], 1);
    EXPECT_EQ(bench.Zelk().WriteBuffer[511], 15);
    EXPECT_EQ(bench.Zelk().Outcome, OutcomeNone);
}

// A buffer that hands back the block rotated by one byte: the uniform patterns 0 and 1 survive
// that, pattern 2 fails on its first repetition.
TEST(BufferTest, ShiftedBufferFailsOnPatternTwo) {
    DriveBench bench(DriveToml(0, 1'000'000, "buffer = \"shifted\""), 1'000'000);
    EXPECT_FALSE(bench.Zelk().BufferWriteReadTest(0));
    EXPECT_EQ(bench.Zelk().Outcome, OutcomeBufferMismatch);
    EXPECT_EQ(bench.Commands(ata::CmdWriteBuffer).size(), 11u);
    EXPECT_EQ(bench.Commands(ata::CmdReadBuffer).size(), 11u);
}

TEST(BufferTest, AbortedWriteBufferFailsAtOnceAndLeavesOutcome) {
    DriveBench bench(DriveToml(0, 1'000'000, "reject = [\"E8\"]"), 1'000'000);
    bench.Zelk().Outcome = OutcomeNone;
    EXPECT_FALSE(bench.Zelk().BufferWriteReadTest(0));
    EXPECT_EQ(bench.Zelk().Outcome, OutcomeNone);
    EXPECT_EQ(bench.Zelk().ErrorKind, DeviceError);
    const auto commands = bench.Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].Err, ata::ErrorABRT);
}

}  // namespace
