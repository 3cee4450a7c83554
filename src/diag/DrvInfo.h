// CDrvInfo: the drive's own error-log pages (vendor log 31h/32h), fetched and decoded.
//
// A page is 8 sectors: byte 2 holds the drive's entry count, the entries start at byte 256 at a
// family-specific stride. The count is the drive's word and is not trusted: decoding stops at what
// the page holds at that stride and at what the destination array holds, and the stored count is
// the number of entries actually decoded, so nobody reading "the first count entries" reads stale
// or foreign memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "ata/Ata.h"

// One decoded entry of an error-log page.
struct ErrorLogEntry {
    uint8_t SenseKey;
    uint8_t Asc;
    uint8_t Ascq;
    char Text[20];           // 18 characters and NULs
    uint32_t Information;    // raw bytes 3..6
    uint32_t FirstLocation;  // raw 16-bit value of bytes 8..9
    uint8_t SecondLocation;  // raw byte 10
    uint16_t ThirdLocation;  // raw bytes 11..12
    float Sensor;            // converted by the family's formula
    float SecondSensor;      // always 0 for the families with a log
    uint32_t TimeStamp;      // seconds
    uint16_t Hours;
    uint16_t Minutes;
    uint16_t Seconds;
};

namespace drvinfo {

inline constexpr uint8_t PageErrors = 0x31;
inline constexpr uint8_t PageSecondErrors = 0x32;
inline constexpr uint16_t PageSectors = 8;
inline constexpr size_t PageBytes = PageSectors * 512;
inline constexpr size_t EntriesOffset = 256;
inline constexpr size_t CountOffset = 2;
inline constexpr size_t EntryCapacity = 31;  // each destination array

// Offsets inside a raw entry (multi-byte values big-endian unless the family says otherwise).
inline constexpr size_t RawSenseKey = 2;
inline constexpr size_t RawInformation = 3;
inline constexpr size_t RawFirstLocation = 8;
inline constexpr size_t RawSecondLocation = 10;
inline constexpr size_t RawThirdLocation = 11;
inline constexpr size_t RawAsc = 13;
inline constexpr size_t RawAscq = 14;
inline constexpr size_t RawSensor = 28;
inline constexpr size_t RawTimeStamp = 44;
inline constexpr size_t RawEntryMinBytes = 48;

// How a family lays out its error-log entries (beyond the common offsets above).
struct ErrorLogFormat {
    uint16_t Family;
    uint16_t Stride;    // bytes from one entry to the next
    bool SensorSigned;  // reading as signed 16-bit
    double SensorBase;  // converted = base + reading * scale
    double SensorScale;
    bool TimeLittleEndian;  // time stamp byte order
};

// The format of a family, or nullptr for a family that keeps no error log.
const ErrorLogFormat* ErrorLogFormatOf(uint16_t family);

// The 18-character text of a sense key and ASC.
const char* ErrorText(uint8_t senseKey, uint8_t asc);

// Decodes one raw entry (at least RawEntryMinBytes long).
ErrorLogEntry DecodeEntry(const ErrorLogFormat& format, const uint8_t* raw);

// Decodes the page into `entries`; returns how many were decoded: the page's count, bounded by
// what the page holds at the family's stride and by entries.size(). A family without an error log
// decodes nothing.
uint8_t DecodePage(uint16_t family, std::span<const uint8_t, PageBytes> page,
                   std::span<ErrorLogEntry> entries);

}  // namespace drvinfo

class CDrvInfo : public virtual CAta {
public:
    ErrorLogEntry ErrorEntries[drvinfo::EntryCapacity] = {};
    uint8_t ErrorLogCount = 0;
    ErrorLogEntry SecondEntries[drvinfo::EntryCapacity] = {};
    uint8_t SecondLogCount = 0;

    // One vendor log page (8 sectors) into ReadBuffer: 0, or 36 (page 31h) / 37 (page 32h) on failure.
    uint8_t ReadVendorLog(int slot, uint8_t page, uint16_t family);
    // Enable, read and decode page 31h or 32h into `entries`: 0, 30 (enable failed), 36 / 37.
    uint8_t ReadErrorLog(int slot, uint16_t family, uint8_t page, std::span<ErrorLogEntry> entries);
};

// Results of the error-log reads.
enum ErrorLogResult : uint8_t {
    ErrorLogOk = 0,
    ErrorLogEnableFailed = 30,
    ErrorLogPage31Failed = 36,
    ErrorLogPage32Failed = 37,
};
