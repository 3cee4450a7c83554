// F10 and "Yes" during a test end it with true and AbortFlag 1, without further commands.
#include <gtest/gtest.h>

#include "ata/AtaDefs.h"
#include "platform/KeyCodes.h"
#include "diag/DriveBench.h"

namespace {

using platform::keys::Enter;
using platform::keys::Esc;
using platform::keys::F10;
using scantest::DriveBench;
using scantest::DriveToml;

constexpr uint32_t Capacity = 20'000'000;

// Test points to a CZelk member taking the slot, so one loop can drive all five tests through the
// same checks.
struct QuitCase {
    const char* Name;
    bool (CZelk::*Test)(int);
    size_t Commands;  // issued before the first poll
};

// Each case gets a fresh bench, so the trace holds only that test's commands. F10 and Enter are
// queued before the test starts. The command count shows where each test polls: before its first
// read or after it. The buffer test polls after its first write/read pair.
TEST(Quit, ConfirmedQuitEndsEachTestAtItsFirstPoll) {
    const QuitCase cases[] = {
        {"outer scan", &CZelk::ScanOuterArea, 0},  // polls before each read
        {"inner scan", &CZelk::ScanInnerArea, 0},
        {"whole scan", &CZelk::ScanAllArea, 1},  // polls after each read
        {"buffer test", &CZelk::BufferWriteReadTest, 2},
        {"seek test", &CZelk::RandomSeekTest, 1},
    };
    for (const QuitCase& c : cases) {
        DriveBench bench(DriveToml(0, Capacity), Capacity);
        bench.Pc().Keys({F10, Enter});
        // The pointer to member is called through .* on the bench's CZelk; the parentheses are
        // required because of operator precedence.
        EXPECT_TRUE((bench.Zelk().*c.Test)(0)) << c.Name;
        EXPECT_EQ(bench.Zelk().AbortFlag, 1) << c.Name;
        EXPECT_EQ(bench.Commands().size(), c.Commands) << c.Name;
        EXPECT_EQ(bench.Record(0).StepCode, StepNone) << c.Name;
        EXPECT_EQ(bench.Pc().Starved(), 0);
    }
}

// Esc declines the quit, so the buffer test completes all 15 rounds and AbortFlag stays 0.
TEST(Quit, DeclinedQuitLetsTheTestGoOn) {
    DriveBench bench(DriveToml(0, Capacity), Capacity);
    bench.Pc().Keys({F10, Esc});
    EXPECT_TRUE(bench.Zelk().BufferWriteReadTest(0));
    EXPECT_EQ(bench.Zelk().AbortFlag, 0);
    EXPECT_EQ(bench.Commands(ata::CmdReadBuffer).size(), 15u);
}

}  // namespace
