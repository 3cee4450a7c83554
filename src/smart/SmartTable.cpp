// The parts of CSmart that work on data already read: the name table, taking a SMART sector
// apart, and joining values and thresholds.
#include <algorithm>
#include <cstring>
#include <new>

#include "smart/Smart.h"

namespace smart {

namespace {
// Returned by NameOf for any id that has no row in AttributeNameTable.
constexpr std::string_view UnknownName = "Unknown";
}  // namespace

// Linear search of AttributeNameTable; the first row with a matching Id wins, and an id with no
// row gives UnknownName.
std::string_view NameOf(uint8_t id) {
    for (const auto& row : AttributeNameTable)
        if (row.Id == id) return row.Name;
    return UnknownName;
}

}  // namespace smart

// Frees all three tables before allocating, so a failed call leaves no stale arrays. Each new
// array holds EntryCount value-initialized elements. False means at least one allocation failed.
bool CSmart::AllocTables() {
    Attributes.reset();
    Thresholds.reset();
    AttributeRows.reset();
    Attributes.reset(new (std::nothrow) SmartAttribute[smart::EntryCount]());
    Thresholds.reset(new (std::nothrow) SmartThreshold[smart::EntryCount]());
    AttributeRows.reset(new (std::nothrow) SmartRow[smart::EntryCount]());
    return Attributes && Thresholds && AttributeRows;
}

// Cuts the sector in ReadBuffer into EntryCount entries of EntryBytes each, starting at
// TableOffset. A read-data sector fills Attributes; any other subcommand fills Thresholds. Nothing
// happens until AllocTables has succeeded and ReadBuffer is set.
void CSmart::TakeSmartTable(smart::WorkArea& work, uint8_t subcommand) {
    using namespace smart;
    if (!ReadBuffer || !Attributes || !Thresholds) return;
    for (int i = 0; i < EntryCount; ++i)
        std::memcpy(work[i].data(), ReadBuffer + TableOffset + EntryBytes * i, EntryBytes);

    if (subcommand == ata::SmartReadData) {
        ValueEntries = work;
        for (int i = 0; i < EntryCount; ++i) {
            const auto& e = work[i];
            Attributes[i] = {e[EntryId], e[EntryFlags], e[EntryValue], e[EntryWorst]};
            if (e[EntryId] == AttrStartStopCount)
                StartStopCount = static_cast<uint16_t>(e[EntryRaw] | e[EntryRaw + 1] << 8);
            if (e[EntryId] == AttrPowerOnTime) {
                PowerOnSeconds = static_cast<uint32_t>(e[EntryRaw]) |
                                 static_cast<uint32_t>(e[EntryRaw + 1]) << 8 |
                                 static_cast<uint32_t>(e[EntryRaw + 2]) << 16 |
                                 static_cast<uint32_t>(e[EntryRaw + 3]) << 24;
                // The four raw bytes are split as seconds: 90061 gives 1 day, 1 hour, 1 minute and
                // 1 second.
                PowerOnDays = static_cast<uint16_t>(PowerOnSeconds / 3600 / 24);
                PowerOnHours = static_cast<uint16_t>(PowerOnSeconds / 3600 % 24);
                PowerOnMinutes = static_cast<uint16_t>(PowerOnSeconds % 3600 / 60);
                PowerOnRestSeconds = static_cast<uint16_t>(PowerOnSeconds % 3600 % 60);
            }
        }
    } else {
        for (int i = 0; i < EntryCount; ++i) Thresholds[i] = {work[i][EntryId], work[i][EntryThreshold]};
    }
}

// Joins each value entry with the threshold entry of the same Id, found by linear search, and
// gives threshold 0 when none matches. Both sectors should have gone through TakeSmartTable first,
// or the zeroed tables are what gets joined.
void CSmart::BuildAttributeTable() {
    if (!Attributes || !Thresholds || !AttributeRows) return;
    for (int i = 0; i < smart::EntryCount; ++i) {
        const SmartAttribute& a = Attributes[i];
        SmartRow& row = AttributeRows[i];
        row.Id = a.Id;
        row.Value = a.Value;
        row.Worst = a.Worst;
        row.Threshold = 0;
        for (int t = 0; t < smart::EntryCount; ++t) {
            if (Thresholds[t].Id == a.Id) {
                row.Threshold = Thresholds[t].Threshold;
                break;
            }
        }
        const std::string_view name = smart::NameOf(a.Id);
        // The name is left-aligned in SmartNameChars spaces, and every byte after them is zeroed,
        // so Name ends in NUL.
        std::memset(row.Name, ' ', SmartNameChars);
        std::memcpy(row.Name, name.data(), name.size());
        std::fill(row.Name + SmartNameChars, row.Name + sizeof row.Name, '\0');
    }
}
