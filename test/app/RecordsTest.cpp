/*
 * Calls CZelk's per-drive record helpers directly on a four-entry DriveResult array that the
 * fixture hands to DriveResults. The tests cover clearing times and counters, turning the clock's
 * BCD readings into start, end and elapsed times, adding quick and comprehensive durations, and
 * packing the four slots into one map.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/Zelk.h"

namespace {

class RecordsTest : public ::testing::Test {
protected:
    // DriveResults points into records_, so the helpers write straight into the entries the tests
    // read; the vector must never be resized, or the pointer would dangle.
    RecordsTest() : records_(4) { zelk_.DriveResults = records_.data(); }
    CZelk zelk_;
    std::vector<DriveResult> records_;
};

TEST_F(RecordsTest, ClearTestTimesClearsAllSevenTimeFields) {
    auto& r = records_[1];
    r.QuickStart[0] = 1;
    r.TotalElapsed[2] = 9;
    r.ResultFlag = 5;
    zelk_.ClearTestTimes(1);
    EXPECT_EQ(r.QuickStart[0], 0);
    EXPECT_EQ(r.TotalElapsed[2], 0);
    EXPECT_EQ(r.ResultFlag, 5);
}

TEST_F(RecordsTest, ClearTestCountersLeavesTheEntryCount) {
    auto& r = records_[2];
    r.BadBlockCount = 3;
    r.StepCode = 4;
    r.ErrEntryCount = 3;
    zelk_.ClearTestCounters(2);
    EXPECT_EQ(r.BadBlockCount, 0);
    EXPECT_EQ(r.StepCode, 0);
    EXPECT_EQ(r.ErrEntryCount, 3);
}

struct DurationCase {
    uint8_t Start[3], End[3];  // BCD as the clock gives them
    uint8_t Elapsed[3];
};

TEST_F(RecordsTest, StartEndAndDurationFromTheClockReadings) {
    // Elapsed is end minus start, plus a day when the end is earlier: 01:05:30 + 24:00:00 −
    // 22:10:00 = 2:55:30. Equal readings give 0, not a full day.
    const DurationCase cases[] = {
        {{0x10, 0x20, 0x30}, {0x11, 0x20, 0x10}, {0, 59, 40}},
        {{0x09, 0x59, 0x59}, {0x10, 0x00, 0x00}, {0, 0, 1}},
        {{0x12, 0x00, 0x00}, {0x12, 0x00, 0x00}, {0, 0, 0}},
        // An end earlier than the start is on the next day.
        {{0x23, 0x00, 0x00}, {0x00, 0x00, 0x00}, {1, 0, 0}},
        {{0x23, 0x59, 0x30}, {0x00, 0x00, 0x10}, {0, 0, 40}},
        {{0x23, 0x59, 0x59}, {0x00, 0x00, 0x01}, {0, 0, 2}},
        {{0x22, 0x10, 0x00}, {0x01, 0x05, 0x30}, {2, 55, 30}},
        {{0x12, 0x00, 0x01}, {0x12, 0x00, 0x00}, {23, 59, 59}},
    };
    for (const DurationCase& c : cases) {
        std::copy(c.Start, c.Start + 3, zelk_.ClockTime0);
        std::copy(c.End, c.End + 3, zelk_.ClockTime1);
        zelk_.StoreQuickTimes(0);
        zelk_.StoreCompTimes(3);
        const DriveResult& q = records_[0];
        const DriveResult& k = records_[3];
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            // Each field is unpacked from BCD, so 0x59 gives 5*10+9 = 59.
            EXPECT_EQ(q.QuickStart[i], (c.Start[i] >> 4) * 10 + (c.Start[i] & 15));
            EXPECT_EQ(q.QuickEnd[i], (c.End[i] >> 4) * 10 + (c.End[i] & 15));
            EXPECT_EQ(q.QuickElapsed[i], c.Elapsed[i]);
            EXPECT_EQ(k.CompElapsed[i], c.Elapsed[i]);
        }
    }
}

TEST_F(RecordsTest, TotalDurationCarriesSecondsAndMinutes) {
    struct {
        uint8_t Quick[3], Comp[3], Total[3];
    } cases[] = {
        {{0, 50, 40}, {1, 20, 30}, {2, 11, 10}},
        {{0, 0, 59}, {0, 0, 1}, {0, 1, 0}},
        {{0, 59, 59}, {0, 0, 1}, {1, 0, 0}},
        {{3, 1, 2}, {0, 0, 0}, {3, 1, 2}},
    };
    // 0:50:40 plus 1:20:30 gives 70 seconds, kept as 10 with a minute carried, then 71 minutes,
    // kept as 11 with an hour carried, so 2:11:10.
    for (const auto& c : cases) {
        std::copy(c.Quick, c.Quick + 3, records_[1].QuickElapsed);
        std::copy(c.Comp, c.Comp + 3, records_[1].CompElapsed);
        zelk_.StoreTotalElapsed(1);
        EXPECT_EQ(std::vector<uint8_t>(records_[1].TotalElapsed, records_[1].TotalElapsed + 3),
                  std::vector<uint8_t>(c.Total, c.Total + 3));
    }
}

TEST_F(RecordsTest, SlotMapHasOneDigitPerPosition) {
    struct {
        uint8_t Kind[4], Tested[4];
        uint16_t Map;
    } cases[] = {
        {{KindSupported, KindOtherSupplier, KindAbsent, KindAbsent}, {1, 0, 0, 0}, 0xA100},
        {{KindSupported, KindOtherSupplier, KindSupported, KindOtherSupplier}, {0, 0, 0, 0}, 0x1111},
        {{KindAbsent, KindAbsent, KindAbsent, KindSupported}, {0, 0, 0, 1}, 0x000A},
        {{KindNotSupported, KindAbsent, KindOtherSupplier, KindNotSupported}, {1, 0, 1, 0}, 0x00A0},
    };
    // From the cases, each slot fills one hex digit, slot 0 the highest. A tested supported or
    // other-supplier drive gives A, and an untested one gives 1. An absent or not-supported drive
    // gives 0, even when marked tested.
    for (const auto& c : cases) {
        for (int slot = 0; slot < 4; ++slot) {
            records_[slot].Kind = c.Kind[slot];
            records_[slot].Tested = c.Tested[slot];
        }
        EXPECT_EQ(zelk_.ComputeSlotMap(), c.Map);
    }
}

}  // namespace
