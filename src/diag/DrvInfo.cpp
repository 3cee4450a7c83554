// CDrvInfo's drive commands: the vendor log page read and the error-log read with its decode.
#include "diag/DrvInfo.h"

uint8_t CDrvInfo::ReadVendorLog(int slot, uint8_t page, uint16_t /*family*/) {
    const uint8_t failed = page == drvinfo::PageSecondErrors ? ErrorLogPage32Failed : ErrorLogPage31Failed;
    // The page is 8 sectors; never let it land in a smaller buffer.
    if (!ReadBuffer || ReadBufferSize < drvinfo::PageBytes) return failed;
    TimeoutSeconds = 60;
    SectorOverride = drvinfo::PageSectors;
    LoadTaskFile(page, 1, 0, 0, 0, static_cast<uint8_t>(ata::DeviceHeadChs | (slot % 2) << 4),
                 ata::CmdReadLogPage);
    UseSectorOverride = 1;
    const bool ok = Execute(slot / 2 != 0, PioIn);
    UseSectorOverride = 0;
    TimeoutSeconds = 60;
    return ok ? static_cast<uint8_t>(ErrorLogOk) : failed;
}

uint8_t CDrvInfo::ReadErrorLog(int slot, uint16_t family, uint8_t page, std::span<ErrorLogEntry> entries) {
    if (!CAta::EnableVendorCommands(slot)) return ErrorLogEnableFailed;
    uint8_t* count = page == drvinfo::PageErrors         ? &ErrorLogCount
                     : page == drvinfo::PageSecondErrors ? &SecondLogCount
                                                         : nullptr;
    if (!count) return ErrorLogOk;
    if (const uint8_t r = ReadVendorLog(slot, page, family); r != ErrorLogOk) return r;
    *count = drvinfo::DecodePage(
        family, std::span<const uint8_t, drvinfo::PageBytes>(ReadBuffer, drvinfo::PageBytes), entries);
    return ErrorLogOk;
}
