// The Pre-SMART and Post-SMART checks.
#include "app/Zelk.h"
#include "ident/Family.h"

namespace {

struct HardwareEntry {
    uint8_t Asc, Ascq;
};
constexpr uint8_t HardwareErrorKey = 0x04;
// The error-log entries (sense key 04h) that fail the drive.
constexpr HardwareEntry HardwareEntries[] = {{0x03, 0x80}, {0xC4, 0x01}, {0x15, 0x01}};

// Looks at no more than count entries and never past drvinfo::EntryCapacity, even if the drive
// reports a larger count; a count of zero gives false.
bool HasHardwareEntry(const ErrorLogEntry* entries, uint8_t count) {
    for (uint8_t i = 0; i < count && i < drvinfo::EntryCapacity; ++i)
        if (IsHardwareEntry(entries[i])) return true;
    return false;
}

// SMART ENABLE OPERATIONS and RETURN STATUS. A rejected command ends the check with a pass
// (`finished`); so does an exceeded threshold, with its own result.
SmartCheckResult SmartStatusPart(CZelk& z, int slot, bool& finished) {
    const auto deviceHead = static_cast<uint8_t>(ata::DeviceHeadChs | (slot % 2) << 4);
    // Set before any command so that each early return ends the check; only the normal path below
    // clears it again.
    finished = true;
    z.LoadTaskFile(ata::SmartEnable, 0, 0, ata::SmartCylLow, ata::SmartCylHigh, deviceHead, ata::CmdSmart);
    // slot / 2 picks the secondary channel, and the Device/Head bit 4 above comes from slot % 2.
    if (!z.Execute(slot / 2 != 0, NonData)) return SmartCheckPass;
    z.LoadTaskFile(ata::SmartReturnStatus, 0, 0, ata::SmartCylLow, ata::SmartCylHigh, deviceHead,
                   ata::CmdSmart);
    if (!z.Execute(slot / 2 != 0, NonData)) return SmartCheckPass;
    // The drive signals an exceeded threshold through the cylinder registers after RETURN STATUS.
    if (z.Registers.CylinderLow == ata::SmartExceededCylLow &&
        z.Registers.CylinderHigh == ata::SmartExceededCylHigh)
        return SmartCheckExceeded;
    finished = false;
    return SmartCheckPass;
}

}  // namespace

bool IsHardwareEntry(const ErrorLogEntry& entry) {
    if (entry.SenseKey != HardwareErrorKey) return false;
    for (const auto& h : HardwareEntries)
        if (entry.Asc == h.Asc && entry.Ascq == h.Ascq) return true;
    return false;
}

SmartCheckResult CZelk::PreSmartCheck(int slot) {
    // Only the status part runs here, so the result is SmartCheckPass or SmartCheckExceeded.
    bool finished = false;
    return SmartStatusPart(*this, slot, finished);
}

SmartCheckResult CZelk::PostSmartCheck(int slot) {
    bool finished = false;
    if (const SmartCheckResult r = SmartStatusPart(*this, slot, finished); finished) return r;
    if (!ident::TraitsOf(FamilyCode).KeepsErrorLog) return SmartCheckPass;

    // A ReadAll failure code is passed on unchanged, and the runners count it as a pass.
    if (const uint8_t r = ReadAll(slot); r != SmartReadOk) return static_cast<SmartCheckResult>(r);
    Journal.SmartTablesRead = true;
    // Paired by position in the two tables, as the drive lists them.
    for (int i = 0; i < smart::EntryCount; ++i) {
        // Flag bit 0 marks a pre-failure attribute. It fails when its threshold is at or above its
        // worst value: threshold 36 with worst 36 fails, while worst 37 passes.
        const bool preFailure = Attributes[i].Flags & 0x01;
        if (preFailure && Thresholds[i].Threshold >= Attributes[i].Worst) return SmartCheckPreFailure;
    }

    if (ReadErrorLog(slot, FamilyCode, drvinfo::PageErrors, ErrorEntries) == ErrorLogOk)
        Journal.NoteErrorPage(0, ErrorEntries, ErrorLogCount);
    if (HasHardwareEntry(ErrorEntries, ErrorLogCount)) return SmartCheckErrorLog;
    // The second page overwrites ErrorEntries, so the first page must be checked before this read.
    if (ReadErrorLog(slot, FamilyCode, drvinfo::PageSecondErrors, ErrorEntries) == ErrorLogOk)
        Journal.NoteErrorPage(1, ErrorEntries, SecondLogCount);
    if (HasHardwareEntry(ErrorEntries, SecondLogCount)) return SmartCheckErrorLog;
    return SmartCheckPass;
}
