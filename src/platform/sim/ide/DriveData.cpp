/*
 * Builds the byte blocks a simulated drive returns. IDENTIFY and SMART sectors come from a
 * DriveConfig or an attribute list. Error-log pages and sense sectors are laid out per drive
 * family, using ident::TraitsOf and the local LogLayouts table. Each builder starts from a zeroed
 * block and writes fields through small byte-order helpers, so any byte it does not set stays
 * zero. IDENTIFY and SMART sectors end in a checksum byte that is computed last, after every other
 * byte is in place.
 */
#include "platform/sim/ide/DriveData.h"

#include <algorithm>

#include "ident/Family.h"

namespace sim::ide {

namespace {

// Words are stored low byte first, so word n occupies bytes 2n and 2n+1, and word 255 ends at byte
// 511.
void PutWord(Sector& s, int word, uint16_t value) {
    s[2 * word] = static_cast<uint8_t>(value);
    s[2 * word + 1] = static_cast<uint8_t>(value >> 8);
}

// ATA text: the first character of each pair in the high byte of its word.
void PutText(Sector& s, int firstWord, int words, const std::string& text) {
    // Text longer than the field is cut at 2*words characters, and shorter text is padded with
    // blanks. For example, serial "AB" in 10 words becomes "AB" plus 18 spaces, and word 10 holds
    // 'A'<<8|'B' = 0x4142.
    std::string padded = text.substr(0, 2 * words);
    padded.resize(2 * words, ' ');
    for (int i = 0; i < words; ++i)
        PutWord(s, firstWord + i,
                static_cast<uint16_t>(uint8_t(padded[2 * i]) << 8 | uint8_t(padded[2 * i + 1])));
}

void PutBig16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
// Most significant byte first: 0x12345678 is written as 12 34 56 78. PutLittle32 writes the
// reverse, 78 56 34 12.
void PutBig32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void PutLittle32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// SMART sectors end with a checksum byte that makes all 512 bytes sum to zero.
void SealSmart(Sector& s) {
    // The sum wraps at 256, and storing its negation makes all 512 bytes sum to 0 mod 256 (sum
    // 0x37 gives 0xC9). It must therefore run after every other byte is written.
    uint8_t sum = 0;
    for (int i = 0; i < 511; ++i) sum = static_cast<uint8_t>(sum + s[i]);
    s[511] = static_cast<uint8_t>(-sum);
}

constexpr uint16_t SmartRevision = 0x0010;
// Entry i starts at byte 2 + 12*i, so the 30 entries fill bytes 2..361 and stop just before the
// off-line status byte at 362.
constexpr int SmartEntries = 30, SmartEntryBytes = 12, SmartFirstEntry = 2;

struct FamilyLogLayout {
    uint16_t Family;
    bool BigEndianSeconds;
};
// A family not listed here keeps little-endian seconds, the default in ErrorLogLayoutOf.
constexpr FamilyLogLayout LogLayouts[] = {{ident::Family3155, false}, {ident::Family3160, true}};

struct SenseLayout {
    uint8_t KeyOffset, AscOffset;
};

}  // namespace

Geometry DefaultGeometry(uint32_t sectors) {
    // For example, 1,000,000 sectors / 1008 = 992 cylinders. Large drives cap at 16383, and a
    // drive of under 1008 sectors still reports one cylinder.
    uint32_t cylinders = std::min<uint32_t>(sectors / (16 * 63), 16383);
    return {static_cast<uint16_t>(std::max<uint32_t>(cylinders, 1)), 16, 63};
}

Sector BuildIdentify(const DriveConfig& drive) {
    Sector s{};
    Geometry g = DefaultGeometry(drive.Sectors);
    // Cylinders are truncated, so this can fall short of drive.Sectors: 992 * 1008 = 999,936.
    uint32_t chsSectors = static_cast<uint32_t>(g.Cylinders) * g.Heads * g.SectorsPerTrack;
    PutWord(s, 0, 0x0040);  // fixed disk
    PutWord(s, 1, g.Cylinders);
    PutWord(s, 3, g.Heads);
    PutWord(s, 6, g.SectorsPerTrack);
    PutText(s, 10, 10, drive.Serial);
    PutWord(s, 22, 4);
    PutText(s, 23, 4, drive.Firmware);
    PutText(s, 27, 20, drive.Model);
    PutWord(s, 47, 0x8010);  // READ/WRITE MULTIPLE up to 16 sectors
    PutWord(s, 49, 0x0300);  // LBA and DMA
    PutWord(s, 51, 0x0200);  // PIO timing mode 2
    PutWord(s, 53, 0x0007);  // words 54..58, 64..70 and 88 valid
    PutWord(s, 54, g.Cylinders);
    PutWord(s, 55, g.Heads);
    PutWord(s, 56, g.SectorsPerTrack);
    // Words 57..58 hold the CHS capacity, and words 60..61 the LBA size, both low word first.
    PutWord(s, 57, static_cast<uint16_t>(chsSectors));
    PutWord(s, 58, static_cast<uint16_t>(chsSectors >> 16));
    PutWord(s, 59, 0x0110);
    PutWord(s, 60, static_cast<uint16_t>(drive.Sectors));
    PutWord(s, 61, static_cast<uint16_t>(drive.Sectors >> 16));
    PutWord(s, 63, 0x0007);  // multiword DMA 0..2
    PutWord(s, 64, 0x0003);  // PIO 3 and 4
    for (int w = 65; w <= 68; ++w) PutWord(s, w, 120);
    PutWord(s, 80, 0x007E);  // ATA-1..6
    PutWord(s, 81, 0x0019);
    // Bit 0 of words 82 and 85 is set unless the drive's SMART mode is Unsupported.
    PutWord(s, 82, 0x7069 | (drive.Smart == SmartMode::Unsupported ? 0 : 1));  // SMART, caches, ...
    PutWord(s, 83, 0x4000);
    PutWord(s, 84, 0x4000);
    PutWord(s, 85, 0x7068 | (drive.Smart == SmartMode::Unsupported ? 0 : 1));
    PutWord(s, 86, 0x0000);
    PutWord(s, 87, 0x4000);
    PutWord(s, 88, 0x003F);  // UDMA 0..5 supported
    PutWord(s, 128, 0x0000);
    // Same rule as SealSmart, applied inline after the A5h signature byte: byte 511 makes all 512
    // bytes sum to zero.
    s[510] = 0xA5;
    uint8_t sum = 0;
    for (int i = 0; i < 511; ++i) sum = static_cast<uint8_t>(sum + s[i]);
    s[511] = static_cast<uint8_t>(-sum);
    return s;
}

// A function-local static, built once on first call and returned by reference. Attribute 9's raw
// value is 4213*3600 + 1234 = 15,168,034 seconds.
const std::vector<AttributeConfig>& HealthyAttributes() {
    // id, flags, value, worst, raw, threshold. Attribute 9 counts seconds on these drives.
    static const std::vector<AttributeConfig> healthy = {
        {1, 0x000B, 100, 100, 0, 50},   {3, 0x0007, 100, 100, 1520, 24},
        {4, 0x0012, 100, 100, 1287, 0}, {5, 0x0033, 100, 100, 0, 36},
        {7, 0x000B, 100, 100, 0, 30},   {9, 0x0012, 99, 99, 4213 * 3600ull + 1234, 0},
        {10, 0x0013, 100, 100, 0, 60},  {12, 0x0032, 100, 100, 1180, 0},
        {192, 0x0032, 100, 100, 12, 0}, {193, 0x0032, 100, 100, 2450, 0},
        {194, 0x0022, 100, 100, 38, 0}, {196, 0x0032, 100, 100, 0, 0},
        {197, 0x0032, 100, 100, 0, 0},  {198, 0x0030, 100, 100, 0, 0},
        {199, 0x0032, 200, 200, 0, 0},
    };
    return healthy;
}

Sector BuildSmartData(const std::vector<AttributeConfig>& attributes) {
    Sector s{};
    PutWord(s, 0, SmartRevision);
    // Attributes after the 30th are left out.
    for (size_t i = 0; i < attributes.size() && i < SmartEntries; ++i) {
        const AttributeConfig& a = attributes[i];
        uint8_t* e = &s[SmartFirstEntry + SmartEntryBytes * i];
        e[0] = a.Id;
        e[1] = static_cast<uint8_t>(a.Flags);
        e[2] = static_cast<uint8_t>(a.Flags >> 8);
        e[3] = a.Value;
        e[4] = a.Worst;
        // The raw value is written as six bytes, low first; bits above 48 are dropped.
        for (int b = 0; b < 6; ++b) e[5 + b] = static_cast<uint8_t>(a.Raw >> (8 * b));
    }
    s[362] = 0x82;            // off-line data collection: completed without error
    s[367] = 0x03;            // off-line collection capabilities
    PutWord(s, 184, 0x0003);  // bytes 368..369: SMART capabilities
    SealSmart(s);
    return s;
}

// Uses the same revision and entry offsets as the data sector, so entries pair up by position.
// Only the id and threshold bytes are set.
Sector BuildSmartThresholds(const std::vector<AttributeConfig>& attributes) {
    Sector s{};
    PutWord(s, 0, SmartRevision);
    for (size_t i = 0; i < attributes.size() && i < SmartEntries; ++i) {
        uint8_t* e = &s[SmartFirstEntry + SmartEntryBytes * i];
        e[0] = attributes[i].Id;
        e[1] = attributes[i].Threshold;
    }
    SealSmart(s);
    return s;
}

// The stride comes from the family's traits. BigEndianSeconds stays false unless LogLayouts lists
// the family.
ErrorLogLayout ErrorLogLayoutOf(uint16_t familyCode) {
    const ident::FamilyTraits& traits = ident::TraitsOf(familyCode);
    ErrorLogLayout layout{traits.ErrorLogStride, false};
    for (const auto& row : LogLayouts)
        if (row.Family == familyCode) layout.BigEndianSeconds = row.BigEndianSeconds;
    return layout;
}

std::vector<uint8_t> BuildErrorLogPage(const std::vector<LogEntryConfig>& entries,
                                       const ErrorLogLayout& layout) {
    std::vector<uint8_t> page(ErrorLogPageBytes, 0);
    // A zero stride yields 4096 zero bytes, with revision and count also zero, and guards the
    // division below.
    if (layout.Stride == 0) return page;
    // For example, a stride of 64 fits (4096 - 256) / 64 = 60 entries; later entries are left out.
    size_t fit = (ErrorLogPageBytes - 256) / layout.Stride;
    size_t count = std::min(entries.size(), fit);
    page[0] = 0x01;  // page revision
    page[2] = static_cast<uint8_t>(count);
    for (size_t i = 0; i < count; ++i) {
        const LogEntryConfig& entry = entries[i];
        uint8_t* e = &page[256 + i * layout.Stride];
        e[2] = entry.Key;
        PutBig32(e + 3, entry.Info);
        PutBig16(e + 8, static_cast<uint16_t>(entry.Info >> 9));  // cylinder-ish location values
        e[10] = static_cast<uint8_t>(entry.Info & 0x0F);
        PutBig16(e + 11, static_cast<uint16_t>(entry.Info & 0x1FF));
        e[13] = entry.Asc;
        e[14] = entry.Ascq;
        PutBig16(e + 28, static_cast<uint16_t>(entry.Sensor));
        if (layout.BigEndianSeconds)
            PutBig32(e + 44, entry.Seconds);
        else
            PutLittle32(e + 44, entry.Seconds);
    }
    return page;
}

// The key and ASC offsets come from the family's traits, and ASCQ sits right after ASC. Byte 0 and
// bytes 18..20 are the same for every family.
Sector BuildSense(uint16_t familyCode, const SenseCode& sense, const std::array<uint8_t, 3>& location) {
    const ident::FamilyTraits& traits = ident::TraitsOf(familyCode);
    Sector s{};
    s[0] = 0x70;  // current error, fixed format
    s[traits.SenseKeyOffset] = sense.Key;
    s[traits.SenseAscOffset] = sense.Asc;
    s[traits.SenseAscOffset + 1] = sense.Ascq;
    s[18] = location[0];
    s[19] = location[1];
    s[20] = location[2];
    return s;
}

}  // namespace sim::ide
