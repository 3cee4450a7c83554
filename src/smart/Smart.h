// CSmart: SMART attribute values and thresholds with their names.
//
// The two SMART data sectors (READ DATA D0h, READ THRESHOLDS D1h) are read into 30 entries of 12
// bytes each and kept in the drive's order; BuildAttributeTable joins them by attribute id into
// named rows. Only fixed offsets of the first sector are read, so no value a drive sends can move a
// read or write outside the arrays.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "ata/Ata.h"

// One attribute of the values sector: id, low byte of the flag word (bit 0: pre-failure),
// current value, worst value.
struct SmartAttribute {
    uint8_t Id;
    uint8_t Flags;
    uint8_t Value;
    uint8_t Worst;
};
static_assert(sizeof(SmartAttribute) == 4);

struct SmartThreshold {
    uint8_t Id;
    uint8_t Threshold;
};
static_assert(sizeof(SmartThreshold) == 2);

inline constexpr int SmartNameChars = 29;  // names are blank-padded to this width

struct SmartRow {
    uint8_t Id;
    uint8_t Value;
    uint8_t Worst;
    uint8_t Threshold;
    char Name[32];  // blank-padded to SmartNameChars, NUL-terminated
};
static_assert(sizeof(SmartRow) == 36);

// Results of CSmart::ReadAll; the Post-SMART check passes a failure on as its own result.
enum SmartReadResult : uint8_t {
    SmartReadOk = 0,
    SmartReadEnableFailed = 10,
    SmartReadDataFailed = 11,
    SmartReadThresholdsFailed = 12,
    SmartReadNoMemory = 20,
};

namespace smart {

inline constexpr int EntryCount = 30;
inline constexpr int EntryBytes = 12;
inline constexpr int TableOffset = 2;  // bytes 0..1 are the revision number

// Entry offsets in the values sector.
inline constexpr int EntryId = 0;
inline constexpr int EntryFlags = 1;  // low byte of the flag word
inline constexpr int EntryValue = 3;
inline constexpr int EntryWorst = 4;
inline constexpr int EntryRaw = 5;  // 6 bytes, little-endian
// Entry offsets in the thresholds sector.
inline constexpr int EntryThreshold = 1;

inline constexpr uint8_t AttrStartStopCount = 4;
inline constexpr uint8_t AttrPowerOnTime = 9;

// Sector Count and Sector Number of READ DATA, READ THRESHOLDS and D7h. The drives ignore them;
// one sector, starting at 1, is what the registers would say for a one-sector read.
inline constexpr uint8_t VendorSectorCount = 0x01;
inline constexpr uint8_t VendorSectorNumber = 0x01;
inline constexpr uint8_t SubcommandD7 = 0xD7;

using WorkArea = std::array<std::array<uint8_t, EntryBytes>, EntryCount>;

struct AttributeName {
    uint8_t Id;
    std::string_view Name;
};

// The readable names of the attributes, in table order; an id not listed is "Unknown".
// clang-format off
inline constexpr std::array<AttributeName, 28> AttributeNameTable{{
    {0, "Not Used"},                        {1, "Read Error Rate"},
    {2, "Throughput Performance"},          {3, "Spin-up Time"},
    {4, "Start/Stop Count"},                {5, "Reallocated Sector Count"},
    {6, "Read Channel Margin"},             {7, "Seek Error Rate"},
    {8, "Seek Time Performance"},           {9, "Power-On Hours Count"},
    {10, "Spin Retry Count"},               {11, "Retry Counter of Calibration"},
    {12, "Power Cycle Count"},              {192, "Emergency Retract Cycle Cnt"},
    {193, "Load/Unload Cycle Count"},       {194, "HDA Temperature"},
    {195, "ECC on the Fly Count"},          {196, "Reallocated Sector Event Cnt"},
    {197, "Current Pending Sector Cnt"},    {198, "Off-line Scan Unc Sector Cnt"},
    {199, "Ultra ATA CRC Error Rate"},      {200, "Write Error Rate"},
    {201, "Detected TA Count"},             {202, "TA Increase Count"},
    {203, "Run Out Cancel"},                {204, "Shock Count (Wt Operation)"},
    {205, "Shock Rate (Wt Operation)"},     {206, "Flying Height Measurement"},
}};
// clang-format on

consteval bool NamesFit() {
    for (const auto& row : AttributeNameTable)
        if (row.Name.size() > SmartNameChars) return false;
    return true;
}
static_assert(NamesFit(), "attribute names must fit the padded width");

// The name of an attribute id, unpadded ("Unknown" for ids not in the table).
std::string_view NameOf(uint8_t id);

}  // namespace smart

class CSmart : public virtual CAta {
public:
    std::unique_ptr<SmartAttribute[]> Attributes;
    std::unique_ptr<SmartThreshold[]> Thresholds;
    std::unique_ptr<SmartRow[]> AttributeRows;
    uint32_t PowerOnSeconds = 0;
    uint16_t StartStopCount = 0;
    uint16_t PowerOnDays = 0;
    uint16_t PowerOnHours = 0;
    uint16_t PowerOnMinutes = 0;
    uint16_t PowerOnRestSeconds = 0;
    // The entries of the last values sector read (READ DATA), raw values included.
    smart::WorkArea ValueEntries{};

    // SMART (B0h) with a subcommand on the slot's channel.
    bool SmartCommand(int slot, AtaProtocol protocol, uint8_t subcommand);
    // READ DATA (D0h) or READ THRESHOLDS (D1h) into `work` and the matching array; false when the
    // command failed.
    bool ReadSmartTable(int slot, smart::WorkArea& work, uint8_t subcommand);
    // Takes the 30 entries of the sector in ReadBuffer into `work` and Attributes (D0h) or
    // Thresholds (other subcommands). The second half of ReadSmartTable.
    void TakeSmartTable(smart::WorkArea& work, uint8_t subcommand);
    // Joins Attributes and Thresholds by id into AttributeRows.
    void BuildAttributeTable();
    // ENABLE OPERATIONS, READ DATA, READ THRESHOLDS, join: a SmartReadResult.
    uint8_t ReadAll(int slot);
    // Allocates fresh zero-filled arrays (releasing the earlier ones); false when out of memory.
    bool AllocTables();
};
