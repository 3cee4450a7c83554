#include <gtest/gtest.h>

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

}  // namespace
