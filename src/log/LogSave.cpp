// Saving the test log onto the drive, and the small vendor commands the log and the bad-block
// restoration use. Every operation that sets UseSectorOverride clears it again on every way out.
#include <cstring>
#include <span>

#include "app/Zelk.h"
#include "ident/Family.h"
#include "log/ReservedArea.h"
#include "log/TestLogRecord.h"

namespace {

// The vendor log page that holds the full test record when the family's LogPageRecord is set.
constexpr uint8_t LogPageTestLog = 0xA0;
// Two sectors, the size of the full record; used as SectorOverride for that page.
constexpr uint16_t LogPageSectors = 2;

// CHS-mode Device/Head, with the device bit set for odd slots.
uint8_t ChsDeviceHead(int slot) { return static_cast<uint8_t>(ata::DeviceHeadChs | (slot % 2) << 4); }
// Slots 2 and 3 are on the secondary channel.
bool Secondary(int slot) { return slot / 2 != 0; }

// Clears UseSectorOverride when it goes out of scope.
class SectorOverrideScope {
public:
    // Does not set the flag itself, so callers set UseSectorOverride after creating the scope.
    explicit SectorOverrideScope(CAta& ata) : ata_(ata) {}
    // Runs on every return path, early failures included, so a later command never inherits a
    // sector override.
    ~SectorOverrideScope() { ata_.UseSectorOverride = 0; }
    SectorOverrideScope(const SectorOverrideScope&) = delete;
    SectorOverrideScope& operator=(const SectorOverrideScope&) = delete;

private:
    CAta& ata_;
};

// The record as built, for the run report.
void NoteLogRecord(LogSaveNote& note, LogPlace place, const uint8_t* record, size_t bytes) {
    note.Place = place;
    note.Length = static_cast<uint16_t>(bytes);
    // note.Bytes must hold at least bytes bytes; both callers pass a full record size.
    std::memcpy(note.Bytes.data(), record, bytes);
}

}  // namespace

// Clears the journal entry first, so a report never shows a previous save's place, address or
// bytes. FamilyCode comes from the drive identified last, so that drive must be the one in slot.
bool CZelk::SaveTestLog(int slot) {
    Journal.Log = {};
    Journal.Log.Tried = true;
    Journal.Log.Saved =
        ident::TraitsOf(FamilyCode).LogPageRecord ? SaveLogToLogPage(slot) : SaveLogToReservedArea(slot);
    return Journal.Log.Saved;
}

bool CZelk::SaveLogToLogPage(int slot) {
    // Created before the flag is set, so the early return below also clears it.
    SectorOverrideScope overrideOff(*this);
    UseSectorOverride = 1;
    SectorOverride = LogPageSectors;
    // WriteBuffer must hold the whole record, which is built in place, and ReadBuffer must hold
    // the read-back used for the comparison.
    if (!DriveResults || !WriteBuffer || !ReadBuffer || WriteBufferSize < testlog::TestLogRecordBytes ||
        ReadBufferSize < testlog::TestLogRecordBytes)
        return false;

    // TotalElapsed and SlotMap are stored into DriveResults[slot] before the record is built,
    // because BuildBody copies both from there.
    StoreTotalElapsed(slot);
    UpdateSlotMap(slot);
    CaptureClock(2);
    const testlog::ClockCapture clock{{ClockDate2[0], ClockDate2[1], ClockDate2[2], ClockDate2[3]},
                                      {ClockTime2[0], ClockTime2[1], ClockTime2[2]}};
    testlog::BuildTestLogRecord(
        std::span<uint8_t, testlog::TestLogRecordBytes>(WriteBuffer, testlog::TestLogRecordBytes),
        DriveResults[slot], static_cast<uint8_t>(slot), clock);
    // The journal keeps the record as built, even if the write below fails.
    NoteLogRecord(Journal.Log, LogPlace::LogPage, WriteBuffer, testlog::TestLogRecordBytes);
    Journal.Log.Page = LogPageTestLog;

    if (!EnableVendorCommands(slot)) return false;
    // WriteLogPage and ReadLogPage return true on failure, the reverse of Execute, hence the
    // unnegated tests.
    if (WriteLogPage(slot, LogPageTestLog)) return false;
    if (ReadLogPage(slot, LogPageTestLog)) return false;
    // Saved only when the read-back equals the written record byte for byte.
    return std::memcmp(WriteBuffer, ReadBuffer, testlog::TestLogRecordBytes) == 0;
}

bool CZelk::SaveLogToReservedArea(int slot) {
    SectorOverrideScope overrideOff(*this);
    // ReadBuffer needs only one sector here: it takes the sense data and later the one-sector
    // read-back.
    if (!DriveResults || !WriteBuffer || !ReadBuffer ||
        WriteBufferSize < testlog::CompactTestLogRecordBytes || ReadBufferSize < ata::SectorBytes)
        return false;
    // ReadBuffer must still hold this sense sector when the address is computed below.
    if (!ReadSenseData(slot)) return false;
    // Model[16] is the 17th character; only FixedByModelH families look at it.
    const testlog::ReservedAreaAddress where = testlog::ReservedAreaLocation(
        FamilyCode, DriveResults[slot].Model[16], slot % 2,
        std::span<const uint8_t, ata::SectorBytes>(ReadBuffer, ata::SectorBytes));

    StoreTotalElapsed(slot);
    UpdateSlotMap(slot);
    CaptureClock(2);
    const testlog::ClockCapture clock{{ClockDate2[0], ClockDate2[1], ClockDate2[2], ClockDate2[3]},
                                      {ClockTime2[0], ClockTime2[1], ClockTime2[2]}};
    testlog::BuildCompactTestLogRecord(std::span<uint8_t, testlog::CompactTestLogRecordBytes>(
                                           WriteBuffer, testlog::CompactTestLogRecordBytes),
                                       DriveResults[slot], static_cast<uint8_t>(slot), clock);
    NoteLogRecord(Journal.Log, LogPlace::ReservedArea, WriteBuffer, testlog::CompactTestLogRecordBytes);
    Journal.Log.Address = where;

    if (!EnableVendorCommands(slot)) return false;
    // Set only after ReadSenseData, whose own scope clears the flag when it returns.
    UseSectorOverride = 1;
    SectorOverride = 1;
    TaskFile.Features = 0;
    // Sector Count comes from the family (0 or 1) and is independent of the one-sector
    // SectorOverride.
    TaskFile.SectorCount = where.SectorCount;
    TaskFile.SectorNumber = 0;
    TaskFile.CylinderLow = where.CylinderLow;
    TaskFile.CylinderHigh = where.CylinderHigh;
    TaskFile.DeviceHead = where.DeviceHead;
    TaskFile.Command = ata::CmdWriteReserved;
    // The read-back runs only after a successful write, reusing the same task file with only the
    // command changed.
    if (!Execute(Secondary(slot), PioOut)) return false;
    // The data read back is not compared: the write's success is the answer.
    TaskFile.Command = ata::CmdReadReserved;
    return Execute(Secondary(slot), PioIn);
}

bool CZelk::EnableVendorCommands(int slot) { return CAta::EnableVendorCommands(slot); }

// Returns true on failure; a refused size check and a failed Execute both give true.
bool CZelk::WriteLogPage(int slot, uint8_t page) {
    // The test-log page always transfers two sectors; other pages keep whatever SectorOverride the
    // caller set.
    if (page == LogPageTestLog) SectorOverride = LogPageSectors;
    // Never send more than WriteBuffer holds.
    if (!WriteBuffer || static_cast<uint32_t>(SectorOverride) * ata::SectorBytes > WriteBufferSize)
        return true;
    LoadTaskFile(page, 1, 0, 0, 0, ChsDeviceHead(slot), ata::CmdWriteLogPage);
    // The scope is created after the size check, so a refused call leaves UseSectorOverride as the
    // caller had it.
    SectorOverrideScope overrideOff(*this);
    UseSectorOverride = 1;
    return !Execute(Secondary(slot), PioOut);
}

bool CZelk::ReadLogPage(int slot, uint8_t page) {
    // Always two sectors, whatever the page, so ReadBuffer must hold two sectors.
    SectorOverride = LogPageSectors;
    if (!ReadBuffer || ReadBufferSize < LogPageSectors * ata::SectorBytes) return true;
    LoadTaskFile(page, 0, 0, 0, 0, ChsDeviceHead(slot), ata::CmdReadLogPage);
    SectorOverrideScope overrideOff(*this);
    UseSectorOverride = 1;
    return !Execute(Secondary(slot), PioIn);
}

// Unlike the log-page helpers, returns true on success, taken straight from Execute.
bool CZelk::ReadSenseData(int slot) {
    if (!ReadBuffer || ReadBufferSize < ata::SectorBytes) return false;
    LoadTaskFile(0, 0, 0, 0, 0, ChsDeviceHead(slot), ata::CmdReadSense);
    SectorOverrideScope overrideOff(*this);
    UseSectorOverride = 1;
    SectorOverride = 1;
    return Execute(Secondary(slot), PioIn);
}

bool CZelk::SetFeatures(int slot, uint8_t feature, uint8_t count) {
    LoadTaskFile(feature, count, 1, 0, 0, ChsDeviceHead(slot), ata::CmdSetFeatures);
    // Returns Execute's result directly, so true means success.
    return Execute(Secondary(slot), NonData);
}

// DriveResults must be non-null; both save paths check it before calling.
void CZelk::UpdateSlotMap(int slot) { DriveResults[slot].SlotMap = ComputeSlotMap(); }
