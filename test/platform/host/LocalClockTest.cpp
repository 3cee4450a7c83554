#include <gtest/gtest.h>

#include <cstdint>

#include "platform/host/Clocks.h"
#include "platform/host/HostPc.h"

namespace {

bool IsBcd(uint8_t value, int max) {
    return (value & 0x0F) <= 9 && (value >> 4) * 10 + (value & 0x0F) <= max;
}

// The clock of ZELK_BUS=ports: ticks since midnight within a day, a monotonic count that never
// goes back, the real-time clock in packed BCD.
TEST(LocalClock, TicksTimeAndDateAreInRange) {
    host::LocalClock clock;
    const uint64_t first = clock.MonotonicTicks();
    EXPECT_LT(clock.Ticks(), static_cast<uint32_t>(86400 * platform::BiosClock::TicksPerSecond) + 1);
    const platform::RtcTime time = clock.ReadTime();
    EXPECT_TRUE(IsBcd(time.Hours, 23) && IsBcd(time.Minutes, 59) && IsBcd(time.Seconds, 60));
    const platform::RtcDate date = clock.ReadDate();
    EXPECT_TRUE(IsBcd(date.Century, 99) && IsBcd(date.Year, 99) && IsBcd(date.Month, 12) &&
                IsBcd(date.Day, 31));
    EXPECT_GE(date.Century, 0x20);
    uint64_t last = first;
    for (int i = 0; i < 1000; ++i) {
        const uint64_t now = clock.MonotonicTicks();
        ASSERT_GE(now, last);
        last = now;
    }
    clock.DelayNs(1000);
    clock.DelayMs(0);
}

// Through SAT there is no bus to settle: a settle delay of over four seconds returns at once.
TEST(LocalClock, WithoutABusSettleDelaysCostNothing) {
    host::LocalClock clock(/*busSettles=*/false);
    const uint64_t before = host::MonotonicUs();
    clock.DelayNs(UINT32_MAX);
    EXPECT_LT(host::MonotonicUs() - before, 4'000'000u);
}

// The time-out clock: readings go on with the monotonic clock, except across a SIGCONT, where the
// span since the reading before it (the stop) is left out.
TEST(RunningClock, LeavesOutTheSpanThatEndedWithAContinue) {
    struct Reading {
        uint64_t NowUs;
        unsigned Continues;
        uint64_t Expected;
    };
    const Reading readings[] = {
        {1'000, 0, 1'000},        {1'500, 0, 1'500}, {66'501'500, 1, 1'500},  // stopped 65 s, then continued
        {66'502'000, 1, 2'000},                                               // runs on from there
        {66'600'000, 3, 2'000},  // two more stops between two readings
        {66'700'000, 3, 102'000},
    };
    host::RunningClock clock;
    for (const Reading& r : readings) EXPECT_EQ(clock.Read(r.NowUs, r.Continues), r.Expected) << r.NowUs;
}

// What a SIGCONT handler calls (not raised here: the terminal's handler would redraw).
TEST(RunningClock, AContinueNotedIsCounted) {
    const uint64_t before = host::RunningMonotonicUs();
    const uint64_t wallBefore = host::CoarseMonotonicUs();  // the clock it reads
    while (host::CoarseMonotonicUs() < wallBefore + 2000) {
    }
    host::NoteContinued();  // as after a stop: the 2 ms and more spun since the reading are left out
    const uint64_t after = host::RunningMonotonicUs();
    EXPECT_EQ(after, before);
}

}  // namespace
