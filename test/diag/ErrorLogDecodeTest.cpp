/*
 * Runs drvinfo::DecodePage on made-up error-log pages built by Page. The entry stride and the byte
 * order of the time stamp depend on the family, so each layout is checked against its own family.
 * Family3160 reads the sensor as signed and Family3155 as unsigned. The tests also check that the
 * count is capped by the page and by the output array, that a family that keeps no log decodes
 * nothing, and that ErrorLogFormatOf agrees with the stride in the ident traits table.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "ident/Family.h"
#include "diag/DrvInfo.h"

namespace {

using drvinfo::PageBytes;

// Every field defaults to zero, so each case sets only the fields it needs through designated
// initializers.
struct RawEntry {
    uint8_t key = 0, asc = 0, ascq = 0;
    uint32_t info = 0;
    uint16_t loc1 = 0;
    uint8_t loc2 = 0;
    uint16_t loc3 = 0;
    uint16_t sensor = 0;
    uint32_t seconds = 0;
};

// A page as the drive of `stride` and time byte order lays it out.
std::array<uint8_t, PageBytes> Page(uint8_t count, size_t stride, bool timeLittleEndian,
                                    std::initializer_list<RawEntry> entries) {
    // The page starts zero-filled. The entry count goes at byte 2, and entry i starts at 256 + i ×
    // stride, so the second entry with stride 128 starts at byte 384.
    std::array<uint8_t, PageBytes> page{};
    page[2] = count;
    size_t i = 0;
    for (const RawEntry& e : entries) {
        uint8_t* p = page.data() + 256 + i++ * stride;
        p[2] = e.key;
        // The information and location fields are stored high byte first. Only the time stamp
        // depends on timeLittleEndian.
        p[3] = e.info >> 24, p[4] = e.info >> 16, p[5] = e.info >> 8, p[6] = e.info;
        p[8] = e.loc1 >> 8, p[9] = e.loc1;
        p[10] = e.loc2;
        p[11] = e.loc3 >> 8, p[12] = e.loc3;
        p[13] = e.asc;
        p[14] = e.ascq;
        p[28] = e.sensor >> 8, p[29] = e.sensor;
        // With little-endian order the low byte of the time stamp goes to byte 44, and with
        // big-endian order the high byte does. For example, 3661 is 0x00000E4D, so big-endian
        // order gives bytes 00 00 0E 4D.
        for (int b = 0; b < 4; ++b)
            p[44 + b] = static_cast<uint8_t>(e.seconds >> (timeLittleEndian ? 8 * b : 24 - 8 * b));
    }
    return page;
}

TEST(ErrorLogDecode, EmptyPageDecodesNothing) {
    std::array<ErrorLogEntry, 31> out{};
    out[0].SenseKey = 9;
    // The count byte is 0 even though an entry is written into the body. The result must be 0, and
    // the sentinel 9 in out[0] must stay untouched.
    EXPECT_EQ(drvinfo::DecodePage(ident::Family3160, Page(0, 128, false, {{.key = 4}}), out), 0);
    EXPECT_EQ(out[0].SenseKey, 9);
}

TEST(ErrorLogDecode, FieldsOfAFamily0C58Entry) {
    std::array<ErrorLogEntry, 31> out{};
    const auto page = Page(2, 128, false,
                           {{.key = 3,
                             .asc = 0x11,
                             .ascq = 0x04,
                             .info = 0x01020304,
                             .loc1 = 0xABCD,
                             .loc2 = 0x5A,
                             .loc3 = 0x1234,
                             .sensor = 0,
                             .seconds = 3661},
                            {.key = 4, .asc = 0x15, .ascq = 0x01, .sensor = 1000, .seconds = 0x01000000}});
    ASSERT_EQ(drvinfo::DecodePage(ident::Family3160, page, out), 2);
    const ErrorLogEntry& e = out[0];
    EXPECT_EQ(e.SenseKey, 3);
    EXPECT_EQ(e.Asc, 0x11);
    EXPECT_EQ(e.Ascq, 0x04);
    EXPECT_EQ(std::string(e.Text), "Unrecovered Rd Err");
    EXPECT_EQ(e.Information, 0x01020304u);
    EXPECT_EQ(e.FirstLocation, 0xABCDu);
    EXPECT_EQ(e.SecondLocation, 0x5A);
    EXPECT_EQ(e.ThirdLocation, 0x1234);
    EXPECT_FLOAT_EQ(e.Sensor, 56.0f);
    EXPECT_FLOAT_EQ(e.SecondSensor, 0.0f);
    EXPECT_EQ(e.TimeStamp, 3661u);
    // 3661 seconds split into 1 hour, 1 minute and 1 second.
    EXPECT_EQ(e.Hours, 1);
    EXPECT_EQ(e.Minutes, 1);
    EXPECT_EQ(e.Seconds, 1);
    // Decoded texts are padded with spaces to 18 characters.
    EXPECT_EQ(std::string(out[1].Text), "Seek Error        ");
    EXPECT_FLOAT_EQ(out[1].Sensor, 47.18f);
    EXPECT_EQ(out[1].TimeStamp, 0x01000000u);  // big-endian time stamp
}

TEST(ErrorLogDecode, Family0C53UsesItsStrideFormulaAndByteOrder) {
    std::array<ErrorLogEntry, 31> out{};
    const auto page = Page(
        2, 256, true,
        {{.key = 4, .asc = 0x03, .sensor = 100, .seconds = 3661}, {.key = 3, .asc = 0x13, .sensor = 0xFFFF}});
    ASSERT_EQ(drvinfo::DecodePage(ident::Family3155, page, out), 2);
    EXPECT_EQ(std::string(out[0].Text), "Write Fault Error ");
    // A raw reading of 100 gives 32.2 here. The next entry's raw 0xFFFF gives 65535 × 0.322, so
    // the value is not read as negative.
    EXPECT_FLOAT_EQ(out[0].Sensor, 32.2f);
    EXPECT_EQ(out[0].TimeStamp, 3661u);  // little-endian
    EXPECT_EQ(std::string(out[1].Text), "SyncByte Not Found");
    EXPECT_FLOAT_EQ(out[1].Sensor, 65535 * 0.322f);  // unsigned reading
}

TEST(ErrorLogDecode, Family0C58SensorIsSigned) {
    std::array<ErrorLogEntry, 31> out{};
    // As a signed 16-bit number, 0xFC18 is -1000. Its expected value, 64.82, lies as far above
    // 56.0 as the +1000 reading's 47.18 lies below it.
    ASSERT_EQ(drvinfo::DecodePage(ident::Family3160, Page(1, 128, false, {{.sensor = 0xFC18}}), out),
              1);  // -1000
    EXPECT_FLOAT_EQ(out[0].Sensor, 64.82f);
    EXPECT_EQ(std::string(out[0].Text), "Unknown Error     ");
}

TEST(ErrorLogDecode, CountIsBoundedByThePageAndTheDestination) {
    std::array<ErrorLogEntry, 31> out{};
    // The cap halves when the stride doubles: 30 entries at stride 128 and 15 at stride 256. A
    // smaller output array caps the count again, at 4.
    EXPECT_EQ(drvinfo::DecodePage(ident::Family3160, Page(255, 128, false, {}), out), 30);
    EXPECT_EQ(drvinfo::DecodePage(ident::Family3155, Page(31, 256, true, {}), out), 15);
    std::array<ErrorLogEntry, 4> small{};
    EXPECT_EQ(drvinfo::DecodePage(ident::Family3160, Page(20, 128, false, {}), small), 4);
    EXPECT_EQ(drvinfo::DecodePage(ident::Family3110, Page(5, 128, false, {}), out), 0);  // keeps no log
}

TEST(ErrorLogDecode, FormatsAgreeWithTheFamilyTable) {
    for (uint16_t family : {ident::Family3155, ident::Family3160}) {
        const auto* format = drvinfo::ErrorLogFormatOf(family);
        ASSERT_NE(format, nullptr);
        EXPECT_TRUE(ident::TraitsOf(family).KeepsErrorLog);
        EXPECT_EQ(format->Stride, ident::TraitsOf(family).ErrorLogStride);
    }
}

}  // namespace
