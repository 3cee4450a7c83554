// The data blocks a simulated drive sends, built byte by byte: IDENTIFY DEVICE, the SMART attribute
// and threshold sectors, the vendor error-log pages 31h/32h and the vendor sense data (FBh).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/Bay.h"
#include "platform/sim/ide/DriveState.h"

namespace sim::ide {

struct Geometry {
    uint16_t Cylinders, Heads, SectorsPerTrack;
};
// The default CHS translation of a drive of `sectors` (16 heads, 63 sectors, at most 16,383 cylinders).
Geometry DefaultGeometry(uint32_t sectors);

// IDENTIFY DEVICE data: text fields padded with blanks, words 60..61 the size, checksum in word 255.
Sector BuildIdentify(const DriveConfig& drive);

// The healthy attribute set of a drive whose bay names none.
const std::vector<AttributeConfig>& HealthyAttributes();
Sector BuildSmartData(const std::vector<AttributeConfig>& attributes);
Sector BuildSmartThresholds(const std::vector<AttributeConfig>& attributes);

// How a family lays out its error-log pages 31h and 32h.
struct ErrorLogLayout {
    uint16_t Stride;        // entry stride; 0: the family keeps no such log
    bool BigEndianSeconds;  // time stamp at entry offset 44
};
ErrorLogLayout ErrorLogLayoutOf(uint16_t familyCode);
inline constexpr size_t ErrorLogPageBytes = 8 * 512;
// Byte 2 the count, entries from byte 256 at the family's stride (as many as fit).
std::vector<uint8_t> BuildErrorLogPage(const std::vector<LogEntryConfig>& entries,
                                       const ErrorLogLayout& layout);

struct SenseCode {
    uint8_t Key = 0, Asc = 0, Ascq = 0;
};
// Vendor sense data: key and ASC at the family's offsets, location bytes at 18, 19, 20.
Sector BuildSense(uint16_t familyCode, const SenseCode& sense, const std::array<uint8_t, 3>& location);

}  // namespace sim::ide
