/*
 * Checks the bytes the testlog builders write: a 1024-byte full record, a 512-byte compact one and
 * a 16-byte bad-block entry. Result gives every field and register of a DriveResult its own value,
 * and ExpectedBody lays those values out at their offsets after a header text. Each record test
 * compares the whole buffer, pre-filled with 0x5C so that a byte the builder skips shows up as a
 * difference.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "log/TestLogRecord.h"

namespace {

// A record of a tested drive with `entries` bad blocks; register bytes are distinct per entry.
DriveResult Result(uint8_t entries) {
    DriveResult r{};
    std::memcpy(r.Model, "TALVERO MK3160A", 15);  // the rest stays NUL
    std::memcpy(r.Serial, "  SN0123456789ABCDEF", 21);
    std::memcpy(r.Firmware, "FW1.02  ", 9);
    r.SlotMap = 0xA100;
    r.ErrorCode = 0xA101;
    r.CodeSuffix[0] = 'K';
    r.CodeSuffix[1] = '7';
    r.BadBlockCount = 3;
    r.ResultFlag = 2;
    const uint8_t times[21] = {10, 20, 30, 11, 20, 10, 0, 59, 40, 11, 21, 0, 12, 0, 0, 0, 39, 0, 1, 38, 40};
    std::memcpy(r.QuickStart, times, 21);
    r.ErrEntryCount = entries;
    // All 17 register pairs are filled though a record holds ten entries, so data past the tenth
    // slot exists and must not appear in the output.
    for (uint8_t i = 0; i < 17; ++i) {
        r.ErrCmdRegs[i].Step = static_cast<uint8_t>(0x30 + i);
        r.ErrStatusRegs[i].Step = 0xEE;  // not part of the entry
        r.ErrStatusRegs[i].Restored = i & 1;
        for (uint8_t k = 0; k < 7; ++k) {
            // Values differ per entry so that a shifted or swapped entry is caught: entry 1 holds
            // 16..22 here and 0x88..0x8E below.
            r.ErrCmdRegs[i].Regs[k] = static_cast<uint8_t>(i * 16 + k);
            r.ErrStatusRegs[i].Regs[k] = static_cast<uint8_t>(0x80 + i * 8 + k);
        }
    }
    return r;
}

// Clock capture 2: 31 December 1999, 23:58:07 (day, month, year, century / h, m, s).
const testlog::ClockCapture Clock{{0x31, 0x12, 0x99, 0x19}, {0x23, 0x58, 0x07}};

// at() throws past the end of the buffer, so a wrong offset fails the test instead of writing
// elsewhere.
void Put(std::vector<uint8_t>& v, size_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) v.at(at++) = b;
}
void PutText(std::vector<uint8_t>& v, size_t at, const char* text, size_t n) {
    for (size_t i = 0; i < n; ++i) v.at(at + i) = static_cast<uint8_t>(text[i]);
}

// The bytes behind the identification, written field by field at their documented offsets from
// `b` (the version byte).
void ExpectedBody(std::vector<uint8_t>& v, size_t b, const DriveResult& r, uint8_t entries) {
    Put(v, b, {6, 11});
    PutText(v, b + 2, r.Model, 40);
    PutText(v, b + 42, r.Serial, 20);
    PutText(v, b + 62, r.Firmware, 8);
    // The builder's slot argument, then SlotMap and ErrorCode each high byte first, then
    // CodeSuffix, BadBlockCount and ResultFlag.
    Put(v, b + 70, {1, 0xA1, 0x00, 0xA1, 0x01, 'K', '7', 3, 2});
    Put(v, b + 79, {10, 20, 30, 11, 20, 10, 0, 59, 40, 11, 21, 0, 12, 0, 0, 0, 39, 0, 1, 38, 40});
    // The date is reordered from the capture's day, month, year, century to month, day, century,
    // year, followed by hours, minutes, seconds and the entry count the builder is expected to
    // store.
    Put(v, b + 100, {0x12, 0x31, 0x19, 0x99, 0x23, 0x58, 0x07, entries});
    for (uint8_t i = 0; i < 10; ++i) {
        // Ten 16-byte slots start at b+108: command Step and registers, then the status Restored
        // flag and registers, with the status Step left out; the body therefore ends at b+268.
        const size_t e = b + 108 + 16 * i;
        if (i < entries) {
            v.at(e) = static_cast<uint8_t>(0x30 + i);
            for (uint8_t k = 0; k < 7; ++k) v.at(e + 1 + k) = static_cast<uint8_t>(i * 16 + k);
            v.at(e + 8) = i & 1;
            for (uint8_t k = 0; k < 7; ++k) v.at(e + 9 + k) = static_cast<uint8_t>(0x80 + i * 8 + k);
        } else {
            for (int k = 0; k < 16; ++k) v.at(e + k) = 0;
        }
    }
}

TEST(TestLogRecord, FullRecordWithTenEntries) {
    const DriveResult r = Result(10);
    std::vector<uint8_t> expected(1024, 0x5C);
    PutText(expected, 0, "FTZELK    ", 10);
    ExpectedBody(expected, 10, r, 10);
    // The body ends at 10+268=278; 0xFF fills up to 512, and zeros fill the second half up to
    // 1024.
    std::fill(expected.begin() + 278, expected.begin() + 512, 0xFF);
    std::fill(expected.begin() + 512, expected.end(), 0x00);

    std::array<uint8_t, 1024> out;
    out.fill(0x5C);
    testlog::BuildTestLogRecord(out, r, 1, Clock);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), expected);
    EXPECT_EQ(out[83], 0xA1);  // ErrorCode high byte first
    EXPECT_EQ(out[84], 0x01);
    // Entry 9 starts at 10+108+9*16=262, so its last byte is at 277.
    EXPECT_EQ(out[277], 0x80 + 9 * 8 + 6);  // last byte of entry 9
    EXPECT_EQ(out[278], 0xFF);
}

TEST(TestLogRecord, CompactRecordWithoutEntries) {
    const DriveResult r = Result(0);
    std::vector<uint8_t> expected(512, 0x5C);
    PutText(expected, 0, "ZELK", 4);
    ExpectedBody(expected, 4, r, 0);
    std::fill(expected.begin() + 272, expected.end(), 0xFF);

    std::array<uint8_t, 512> out;
    out.fill(0x5C);
    testlog::BuildCompactTestLogRecord(out, r, 1, Clock);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), expected);
    EXPECT_EQ(out[6 + 15], 0);  // the model's NULs are stored
    EXPECT_EQ(out[104], 0x12);  // month, day, century, year
    EXPECT_EQ(out[107], 0x99);
}

// Twelve entries but only ten slots, so the count byte and the slots hold ten. The slot byte is 0
// because slot 0 is passed, and the buffer starts zeroed.
TEST(TestLogRecord, CountAboveTheTenSlotsIsStoredAsTen) {
    const DriveResult r = Result(12);
    std::array<uint8_t, 512> out{};
    testlog::BuildCompactTestLogRecord(out, r, 0, Clock);
    std::vector<uint8_t> expected(512, 0);
    PutText(expected, 0, "ZELK", 4);
    ExpectedBody(expected, 4, r, 10);
    expected[4 + 70] = 0;  // slot 0
    std::fill(expected.begin() + 272, expected.end(), 0xFF);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), expected);
}

// The status capture's Step, 0x99, does not appear in the entry.
TEST(BadBlockLogEntry, CommandThenRestoredThenReadBack) {
    RegisterCapture cmd{0x21, {0, 1, 0x10, 0x20, 0x30, 0xE0, 0x40}, 0};
    RegisterCapture st{0x99, {0x40, 0, 0x11, 0x22, 0x33, 0xE4, 0x51}, 1};
    std::array<uint8_t, 16> out{};
    testlog::BuildBadBlockLogEntry(out, cmd, st);
    const std::array<uint8_t, 16> expected{0x21, 0,    1, 0x10, 0x20, 0x30, 0xE0, 0x40,
                                           1,    0x40, 0, 0x11, 0x22, 0x33, 0xE4, 0x51};
    EXPECT_EQ(out, expected);
}

}  // namespace
