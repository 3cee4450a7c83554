// CSmart's drive commands: SMART with a subcommand, the two table reads, and ReadAll.
#include "smart/Smart.h"

// Only READ DATA, READ THRESHOLDS and D7h carry sector count and number 1; the others send zero.
// The slot's low bit sets the device bit (bit 4) of Device/Head, and slot / 2 picks the channel.
// Slot 3 is device 1 on the second channel.
bool CSmart::SmartCommand(int slot, AtaProtocol protocol, uint8_t subcommand) {
    const bool vendorValues = subcommand == ata::SmartReadData || subcommand == ata::SmartReadThresholds ||
                              subcommand == smart::SubcommandD7;
    const uint8_t count = vendorValues ? smart::VendorSectorCount : 0;
    const uint8_t number = vendorValues ? smart::VendorSectorNumber : 0;
    LoadTaskFile(subcommand, count, number, ata::SmartCylLow, ata::SmartCylHigh,
                 static_cast<uint8_t>(ata::DeviceHeadChs | (slot % 2) << 4), ata::CmdSmart);
    return Execute(slot / 2 != 0, protocol);
}

bool CSmart::ReadSmartTable(int slot, smart::WorkArea& work, uint8_t subcommand) {
    if (!ReadBuffer || ReadBufferSize < ata::SectorBytes || !Attributes || !Thresholds) return false;
    if (!SmartCommand(slot, PioIn, subcommand)) return false;
    TakeSmartTable(work, subcommand);
    return true;
}

// The tables are allocated before any command, SMART is enabled before the reads, and the join
// runs only after both tables are read. Each failure returns its own result and skips the join.
uint8_t CSmart::ReadAll(int slot) {
    if (!AllocTables()) return SmartReadNoMemory;
    smart::WorkArea work{};
    if (!SmartCommand(slot, NonData, ata::SmartEnable)) return SmartReadEnableFailed;
    if (!ReadSmartTable(slot, work, ata::SmartReadData)) return SmartReadDataFailed;
    if (!ReadSmartTable(slot, work, ata::SmartReadThresholds)) return SmartReadThresholdsFailed;
    BuildAttributeTable();
    return SmartReadOk;
}
