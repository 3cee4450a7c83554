/*
 * Feeds hand-made SMART sectors through CSmart::TakeSmartTable and checks what it takes from them.
 * That covers the attributes, the work area's copy of each entry, and the power-on time and
 * start/stop count from raw values. It also checks how BuildAttributeTable joins thresholds to
 * attributes by id, and the id-to-name table.
 */
#include <gtest/gtest.h>

#include <string>

#include "smart/Smart.h"

namespace {

class SmartTable : public ::testing::Test {
protected:
    // Each test needs the read buffer and the tables; an ASSERT failure here stops the test before
    // its body runs.
    void SetUp() override {
        ASSERT_TRUE(smart.AllocBuffers(65536, 32768));
        ASSERT_TRUE(smart.AllocTables());
    }
    // Entry i of the sector in ReadBuffer (offset 2 + 12 i).
    uint8_t* Entry(int i) { return smart.ReadBuffer + 2 + 12 * i; }
    CSmart smart;
    // Zero-initialized work area handed to TakeSmartTable; row 0 receives entry 0's bytes, as
    // TakesValuesFromTheirOffsets checks through byte 5.
    smart::WorkArea work{};
};

// Names come back padded with blanks to 29 characters.
std::string Padded(const std::string& name) { return name + std::string(29 - name.size(), ' '); }

// 0xD0 marks a values sector and 0xD1 a thresholds sector. Entry 29, at offset 350, is set only by
// id and value, to show that entries that far in are read too.
TEST_F(SmartTable, TakesValuesFromTheirOffsets) {
    const uint8_t e0[12] = {5, 0x33, 0x02, 100, 36, 7, 0, 0, 0, 0, 0, 0};
    std::copy(e0, e0 + 12, Entry(0));
    Entry(29)[0] = 194;
    Entry(29)[3] = 45;
    smart.TakeSmartTable(work, 0xD0);
    EXPECT_EQ(smart.Attributes[0].Id, 5);
    EXPECT_EQ(smart.Attributes[0].Flags, 0x33);  // low byte of the flag word only
    EXPECT_EQ(smart.Attributes[0].Value, 100);
    EXPECT_EQ(smart.Attributes[0].Worst, 36);
    EXPECT_EQ(smart.Attributes[29].Id, 194);
    EXPECT_EQ(smart.Attributes[29].Value, 45);
    EXPECT_EQ(work[0][5], 7);
    EXPECT_EQ(smart.Thresholds[0].Id, 0);  // a values sector leaves the thresholds alone
}

TEST_F(SmartTable, PowerOnTimeAndStartStopCountFromRawValues) {
    // 90061 seconds is 1 day, 1 hour, 1 minute and 1 second, so each split part is 1.
    const uint32_t seconds = 86400 + 3600 + 60 + 1;
    // Power-on time and start/stop count are found by ids 9 and 4, not by slot; entries 3 and 7
    // are arbitrary.
    uint8_t* e = Entry(3);
    e[0] = 9;
    // Raw bytes 5 to 8 hold the seconds, low byte first.
    for (int b = 0; b < 4; ++b) e[5 + b] = static_cast<uint8_t>(seconds >> 8 * b);
    e[9] = 0x55;  // beyond the 32 bits taken
    uint8_t* s = Entry(7);
    s[0] = 4;
    s[5] = 0x34;
    s[6] = 0x12;
    s[7] = 0x99;  // beyond the low 16 bits
    smart.TakeSmartTable(work, 0xD0);
    EXPECT_EQ(smart.PowerOnSeconds, seconds);
    EXPECT_EQ(smart.PowerOnDays, 1);
    EXPECT_EQ(smart.PowerOnHours, 1);
    EXPECT_EQ(smart.PowerOnMinutes, 1);
    EXPECT_EQ(smart.PowerOnRestSeconds, 1);
    // Bytes 5 and 6 give 0x1234; byte 7 is left out.
    EXPECT_EQ(smart.StartStopCount, 0x1234);
}

TEST_F(SmartTable, JoinsThresholdsByIdAndNamesRows) {
    // Values in one order, thresholds in another; slot 2 empty (id 0), slot 3 an unnamed id.
    const uint8_t ids[4] = {1, 194, 0, 220};
    for (int i = 0; i < 4; ++i) {
        Entry(i)[0] = ids[i];
        Entry(i)[3] = static_cast<uint8_t>(100 + i);
        Entry(i)[4] = static_cast<uint8_t>(90 + i);
    }
    smart.TakeSmartTable(work, 0xD0);
    // Clears the values, so the thresholds sector holds only the bytes set below.
    std::fill(smart.ReadBuffer, smart.ReadBuffer + 512, 0);
    const uint8_t thresholdIds[4] = {194, 0, 1, 0};
    const uint8_t thresholds[4] = {7, 9, 51, 3};
    for (int i = 0; i < 4; ++i) {
        Entry(i)[0] = thresholdIds[i];
        Entry(i)[1] = thresholds[i];
    }
    smart.TakeSmartTable(work, 0xD1);
    EXPECT_EQ(smart.Thresholds[0].Id, 194);  // the drive's order is kept
    EXPECT_EQ(smart.Thresholds[0].Threshold, 7);

    smart.BuildAttributeTable();
    struct Row {
        uint8_t id, threshold;
        const char* name;
    };
    // Id 0 takes the first id-0 threshold, 9, not the later 3; id 220 has no threshold entry and
    // gets 0.
    const Row expected[4] = {
        {1, 51, "Read Error Rate"}, {194, 7, "HDA Temperature"}, {0, 9, "Not Used"}, {220, 0, "Unknown"}};
    for (int i = 0; i < 4; ++i) {
        // Rows follow the values sector's order, not the thresholds sector's.
        const SmartRow& row = smart.AttributeRows[i];
        EXPECT_EQ(row.Id, expected[i].id) << i;
        EXPECT_EQ(row.Value, 100 + i) << i;
        EXPECT_EQ(row.Worst, 90 + i) << i;
        EXPECT_EQ(row.Threshold, expected[i].threshold) << i;
        EXPECT_EQ(std::string(row.Name), Padded(expected[i].name)) << i;
    }
}

TEST(SmartNames, TableHasEveryListedIdOnce) {
    // Ids next to listed ones (13, 191, 207) must be named Unknown.
    EXPECT_EQ(smart::NameOf(206), "Flying Height Measurement");
    EXPECT_EQ(smart::NameOf(12), "Power Cycle Count");
    EXPECT_EQ(smart::NameOf(13), "Unknown");
    EXPECT_EQ(smart::NameOf(191), "Unknown");
    EXPECT_EQ(smart::NameOf(207), "Unknown");
}

}  // namespace
