/*
 * Tests CZelk's clock helpers: BCD decoding, conversion of a BCD day, month, four-digit year and
 * time to seconds since 1970, and CaptureClock reading the RTC through the installed platform
 * machine.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "app/Zelk.h"
#include "platform/Pc.h"

namespace {

TEST(Clock, DecodeBcd) {
    EXPECT_EQ(CZelk::DecodeBcd(0x00), 0);
    EXPECT_EQ(CZelk::DecodeBcd(0x09), 9);
    EXPECT_EQ(CZelk::DecodeBcd(0x10), 10);
    // Each nibble holds one decimal digit, so 0x59 is 5*10+9 = 59.
    EXPECT_EQ(CZelk::DecodeBcd(0x59), 59);
    EXPECT_EQ(CZelk::DecodeBcd(0x99), 99);
}

TEST(Clock, SecondsSince1970) {
    // Arguments are BCD in the order day, month, year, hour, minute, second, and the year takes
    // four BCD digits.
    EXPECT_EQ(CZelk::ClockToSeconds(0x01, 0x01, 0x1970, 0, 0, 0), 0);
    EXPECT_EQ(CZelk::ClockToSeconds(0x01, 0x03, 0x2000, 0, 0, 0), 951868800);  // after a leap day
    EXPECT_EQ(CZelk::ClockToSeconds(0x12, 0x12, 0x2026, 0x09, 0x30, 0x15), 1797067815);
}

TEST(Clock, MidnightAtTheTurnOfAYearIsOneSecond) {
    const int32_t before = CZelk::ClockToSeconds(0x31, 0x12, 0x1999, 0x23, 0x59, 0x59);
    const int32_t after = CZelk::ClockToSeconds(0x01, 0x01, 0x2000, 0x00, 0x00, 0x00);
    EXPECT_EQ(after - before, 1);
    EXPECT_EQ(CZelk::ClockToSeconds(0x01, 0x01, 0x2027, 0, 0, 0) -
                  CZelk::ClockToSeconds(0x31, 0x12, 0x2026, 0x23, 0x59, 0x59),
              1);
}

class FixedClock : public platform::BiosClock {
public:
    uint32_t Ticks() override { return 0; }
    uint64_t MonotonicTicks() override { return 0; }
    platform::RtcTime ReadTime() override { return {0x23, 0x58, 0x07}; }
    platform::RtcDate ReadDate() override { return {0x20, 0x26, 0x12, 0x31}; }
    void DelayMs(uint32_t) override {}
    void DelayNs(uint32_t) override {}
};

TEST(Clock, CaptureStoresDayMonthYearCenturyAndTime) {
    FixedClock clock;
    platform::Machine machine;
    machine.Clock = &clock;
    // Install returns the machine it replaced, which is put back right after the capture so later
    // tests see the previous clock.
    const platform::Machine previous = platform::Install(machine);
    CZelk zelk;
    zelk.CaptureClock(2);
    platform::Install(previous);
    // The stored order is day, month, year, century, the reverse of the order in which FixedClock
    // supplies its date fields.
    const uint8_t date[4] = {0x31, 0x12, 0x26, 0x20};
    const uint8_t time[3] = {0x23, 0x58, 0x07};
    EXPECT_EQ(0, std::memcmp(zelk.ClockDate2, date, 4));
    EXPECT_EQ(0, std::memcmp(zelk.ClockTime2, time, 3));
    EXPECT_EQ(zelk.ClockDate0[0], 0);  // only the capture asked for
}

}  // namespace
