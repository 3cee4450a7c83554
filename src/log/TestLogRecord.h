// The test log records written onto a drive after a test, built byte by byte.
//
// TestLogRecord (1024 bytes, vendor log page A0h) and CompactTestLogRecord (512 bytes, reserved
// area) differ only in their leading identification; behind it both carry the same body. 16-bit
// values are stored high byte first, the clock capture in packed BCD in the order month, day,
// century, year, hours, minutes, seconds.
//
// Entry slots beyond ErrEntryCount are written as zeros rather than left with whatever the buffer
// held, so no stale buffer content (another drive's record, test patterns) ends up on the drive.
// At most ten entries fit; a larger count is stored as 10.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "app/DriveResult.h"

namespace testlog {

inline constexpr uint8_t VersionMajor = 6;
inline constexpr uint8_t VersionMinor = 11;
inline constexpr size_t EntrySlots = 10;

// BadBlockLogEntry (16 bytes).
inline constexpr size_t EntryStep = 0;
inline constexpr size_t EntryCommandRegs = 1;  // 7 bytes: Features .. Command
inline constexpr size_t EntryRestored = 8;
inline constexpr size_t EntryStatusRegs = 9;  // 7 bytes: Error .. Status
inline constexpr size_t BadBlockLogEntryBytes = 16;
static_assert(EntryStatusRegs + 7 == BadBlockLogEntryBytes);

// The body, as offsets from the version bytes.
inline constexpr size_t BodyVersion = 0;
inline constexpr size_t BodyModel = 2;      // 40 characters
inline constexpr size_t BodySerial = 42;    // 20 characters
inline constexpr size_t BodyFirmware = 62;  // 8 characters
inline constexpr size_t BodySlot = 70;
inline constexpr size_t BodySlotMap = 71;    // high, low
inline constexpr size_t BodyErrorCode = 73;  // high, low
inline constexpr size_t BodyCodeSuffix = 75;
inline constexpr size_t BodyBadBlockCount = 77;
inline constexpr size_t BodyResultFlag = 78;
inline constexpr size_t BodyTimes = 79;  // seven h/m/s triples
inline constexpr size_t BodyDate = 100;  // month, day, century, year (BCD)
inline constexpr size_t BodyTime = 104;  // hours, minutes, seconds (BCD)
inline constexpr size_t BodyEntryCount = 107;
inline constexpr size_t BodyEntries = 108;
inline constexpr size_t BodyBytes = BodyEntries + EntrySlots * BadBlockLogEntryBytes;
static_assert(BodyTimes + 7 * 3 == BodyDate);
static_assert(BodyBytes == 268);

// TestLogRecord: "FT", the 8-character program name, the body, FFh to the end of the first
// sector, 00h through the second.
inline constexpr size_t TestLogRecordBytes = 1024;
inline constexpr size_t TestLogBody = 10;
inline constexpr size_t TestLogFillFF = TestLogBody + BodyBytes;
static_assert(TestLogFillFF == 278);

// CompactTestLogRecord: the 4-character program name, the body, FFh to the end.
inline constexpr size_t CompactTestLogRecordBytes = 512;
inline constexpr size_t CompactLogBody = 4;
inline constexpr size_t CompactLogFillFF = CompactLogBody + BodyBytes;
static_assert(CompactLogFillFF == 272);

// A clock capture as CZelk keeps it: date day, month, year, century; time hours, minutes,
// seconds; all packed BCD.
struct ClockCapture {
    uint8_t Date[4];
    uint8_t Time[3];
};

void BuildBadBlockLogEntry(std::span<uint8_t, BadBlockLogEntryBytes> out, const RegisterCapture& command,
                           const RegisterCapture& status);
void BuildTestLogRecord(std::span<uint8_t, TestLogRecordBytes> out, const DriveResult& result, uint8_t slot,
                        const ClockCapture& clock);
void BuildCompactTestLogRecord(std::span<uint8_t, CompactTestLogRecordBytes> out, const DriveResult& result,
                               uint8_t slot, const ClockCapture& clock);

}  // namespace testlog
