/*
 * Lays out the two test-log record formats from a drive's results. Both start with an identifier,
 * followed by the same body written by BuildBody, followed by 0xFF fill. The full record also
 * zeroes everything from byte 512 to its end. The static_asserts tie each identifier's length to
 * its record's body offset.
 */
#include "log/TestLogRecord.h"

#include <algorithm>
#include <cstring>

namespace testlog {

namespace {

constexpr char TestLogId[] = "FTZELK    ";  // "FT" and the program name blank-filled to 8
constexpr char CompactLogId[] = "ZELK";
static_assert(sizeof TestLogId - 1 == TestLogBody);
static_assert(sizeof CompactLogId - 1 == CompactLogBody);

// Big-endian, unlike the IDENTIFY words: 0x1234 is stored as 0x12, 0x34.
void Put16(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
}

// The common body, written at `body` (the version bytes).
void BuildBody(uint8_t* body, const DriveResult& r, uint8_t slot, const ClockCapture& clock) {
    body[BodyVersion] = VersionMajor;
    body[BodyVersion + 1] = VersionMinor;
    // Fixed-length copies with no terminator: 40 model, 20 serial and 8 firmware characters. Each
    // source must hold at least that many bytes.
    std::memcpy(body + BodyModel, r.Model, 40);
    std::memcpy(body + BodySerial, r.Serial, 20);
    std::memcpy(body + BodyFirmware, r.Firmware, 8);
    body[BodySlot] = slot;
    Put16(body + BodySlotMap, r.SlotMap);
    Put16(body + BodyErrorCode, r.ErrorCode);
    std::memcpy(body + BodyCodeSuffix, r.CodeSuffix, 2);
    body[BodyBadBlockCount] = r.BadBlockCount;
    body[BodyResultFlag] = r.ResultFlag;
    const uint8_t* times[7] = {r.QuickStart, r.QuickEnd,    r.QuickElapsed, r.CompStart,
                               r.CompEnd,    r.CompElapsed, r.TotalElapsed};
    // Seven 3-byte time fields are stored back to back in the order listed.
    for (size_t t = 0; t < 7; ++t) std::memcpy(body + BodyTimes + 3 * t, times[t], 3);
    // Captured as day, month, year, century; stored as month, day, century, year.
    body[BodyDate + 0] = clock.Date[1];
    body[BodyDate + 1] = clock.Date[0];
    body[BodyDate + 2] = clock.Date[3];
    body[BodyDate + 3] = clock.Date[2];
    std::memcpy(body + BodyTime, clock.Time, 3);

    // Entries beyond EntrySlots are dropped, and the stored count is the clamped one.
    const size_t entries = std::min<size_t>(r.ErrEntryCount, EntrySlots);
    body[BodyEntryCount] = static_cast<uint8_t>(entries);
    // Unused slots are zeroed, so leftover buffer content never reads as an entry.
    for (size_t i = 0; i < EntrySlots; ++i) {
        std::span<uint8_t, BadBlockLogEntryBytes> slotBytes(body + BodyEntries + i * BadBlockLogEntryBytes,
                                                            BadBlockLogEntryBytes);
        if (i < entries)
            BuildBadBlockLogEntry(slotBytes, r.ErrCmdRegs[i], r.ErrStatusRegs[i]);
        else
            std::fill(slotBytes.begin(), slotBytes.end(), 0);
    }
}

}  // namespace

// Writes the step and seven command registers, then the restored flag and seven status registers.
void BuildBadBlockLogEntry(std::span<uint8_t, BadBlockLogEntryBytes> out, const RegisterCapture& command,
                           const RegisterCapture& status) {
    out[EntryStep] = command.Step;
    std::memcpy(out.data() + EntryCommandRegs, command.Regs, 7);
    out[EntryRestored] = status.Restored;
    std::memcpy(out.data() + EntryStatusRegs, status.Regs, 7);
}

void BuildTestLogRecord(std::span<uint8_t, TestLogRecordBytes> out, const DriveResult& result, uint8_t slot,
                        const ClockCapture& clock) {
    std::memcpy(out.data(), TestLogId, TestLogBody);
    BuildBody(out.data() + TestLogBody, result, slot, clock);
    // Bytes from TestLogFillFF through 511 become 0xFF, and everything from byte 512 on is zero.
    // This needs TestLogFillFF to be no more than 512.
    std::fill(out.begin() + TestLogFillFF, out.begin() + 512, 0xFF);
    std::fill(out.begin() + 512, out.end(), 0x00);
}

void BuildCompactTestLogRecord(std::span<uint8_t, CompactTestLogRecordBytes> out, const DriveResult& result,
                               uint8_t slot, const ClockCapture& clock) {
    std::memcpy(out.data(), CompactLogId, CompactLogBody);
    BuildBody(out.data() + CompactLogBody, result, slot, clock);
    // The compact record has no zero part; everything from CompactLogFillFF to its end is 0xFF.
    std::fill(out.begin() + CompactLogFillFF, out.end(), 0xFF);
}

}  // namespace testlog
