// Decoding of the drives' error-log pages: entry layout by family, texts, and the bounded walk
// over the page.
#include <algorithm>
#include <array>
#include <cstring>

#include "ident/Family.h"
#include "diag/DrvInfo.h"

namespace drvinfo {

namespace {

// clang-format off
constexpr std::array<ErrorLogFormat, 2> Formats{{
    //  family              stride signed  base  scale     time LE
    {ident::Family3155, 256, false, 0.0,  0.322,    true },
    {ident::Family3160, 128, true,  56.0, -0.00882, false},
}};
// clang-format on

struct SenseText {
    uint8_t Key, Asc;
    const char* Text;
};
constexpr std::array<SenseText, 4> Texts{{
    {3, 0x11, "Unrecovered Rd Err"},
    {3, 0x13, "SyncByte Not Found"},
    {4, 0x15, "Seek Error        "},
    {4, 0x03, "Write Fault Error "},
}};
// Every text, this one included, is padded to 18 characters so that columns line up.
constexpr const char* UnknownText = "Unknown Error     ";

// Be16 and Be32 read big-endian values. Le32 reads the little-endian time stamp of the families
// that use one.
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Be32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[1]) << 8 | p[0];
}

}  // namespace

const ErrorLogFormat* ErrorLogFormatOf(uint16_t family) {
    for (const auto& f : Formats)
        if (f.Family == family) return &f;
    return nullptr;
}

const char* ErrorText(uint8_t senseKey, uint8_t asc) {
    for (const auto& t : Texts)
        if (t.Key == senseKey && t.Asc == asc) return t.Text;
    return UnknownText;
}

ErrorLogEntry DecodeEntry(const ErrorLogFormat& format, const uint8_t* raw) {
    ErrorLogEntry e{};
    e.SenseKey = raw[RawSenseKey];
    e.Asc = raw[RawAsc];
    e.Ascq = raw[RawAscq];
    // Copying at most 19 bytes into the zero-initialised entry keeps a terminating NUL after the
    // 18 characters.
    std::strncpy(e.Text, ErrorText(e.SenseKey, e.Asc), sizeof e.Text - 1);
    e.Information = Be32(raw + RawInformation);
    e.FirstLocation = Be16(raw + RawFirstLocation);
    e.SecondLocation = raw[RawSecondLocation];
    e.ThirdLocation = Be16(raw + RawThirdLocation);
    const uint16_t reading = Be16(raw + RawSensor);
    // Family 3155 with reading 100 gives 0 + 100 × 0.322 = 32.2. Family 3160 with reading FFFFh
    // reads it as -1, giving 56 + 0.00882 = 56.00882.
    const double value = format.SensorSigned ? static_cast<double>(static_cast<int16_t>(reading)) : reading;
    e.Sensor = static_cast<float>(format.SensorBase + value * format.SensorScale);
    e.SecondSensor = 0.0f;
    e.TimeStamp = format.TimeLittleEndian ? Le32(raw + RawTimeStamp) : Be32(raw + RawTimeStamp);
    // A TimeStamp of 3725 gives 1 hour, 2 minutes and 5 seconds. Hours is cut to 16 bits.
    e.Hours = static_cast<uint16_t>(e.TimeStamp / 3600);
    e.Minutes = static_cast<uint16_t>(e.TimeStamp % 3600 / 60);
    e.Seconds = static_cast<uint16_t>(e.TimeStamp % 60);
    return e;
}

uint8_t DecodePage(uint16_t family, std::span<const uint8_t, PageBytes> page,
                   std::span<ErrorLogEntry> entries) {
    const ErrorLogFormat* format = ErrorLogFormatOf(family);
    if (!format) return 0;
    // (4096 - 256) / 256 = 15 entries at stride 256, and 3840 / 128 = 30 at stride 128. So a page
    // count of 40 decodes 15 or 30 entries, and always fewer than the 31-entry arrays.
    const size_t pageHolds = (PageBytes - EntriesOffset) / format->Stride;
    const size_t count = std::min({static_cast<size_t>(page[CountOffset]), pageHolds, entries.size()});
    for (size_t i = 0; i < count; ++i)
        entries[i] = DecodeEntry(*format, page.data() + EntriesOffset + i * format->Stride);
    return static_cast<uint8_t>(count);
}

}  // namespace drvinfo
