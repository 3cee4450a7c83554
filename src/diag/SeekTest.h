// The random seek test's pseudo-random generator. There is one for the whole process and it is
// never seeded, so every run of the program visits the same sectors for a given capacity, and a
// second QUICK TEST in the same run continues the sequence.
#pragma once

#include <cstdint>

namespace tests {

class CSeekRandom {
public:
    static constexpr uint32_t Multiplier = 22695477;
    static constexpr uint32_t Increment = 1;

    uint32_t State = 1;

    // One draw, 0..32767.
    uint16_t Next() {
        State = State * Multiplier + Increment;
        return static_cast<uint16_t>((State >> 16) & 0x7FFF);
    }

    // The next target sector of a drive of `capacity` sectors: three draws make a 28-bit number,
    // reduced to the drive and kept 64 sectors clear of its end. A capacity below 64 (no supported
    // drive is that small, but IDENTIFY data are the drive's word) gives sector 0, and the reads
    // there cover the drive (ReadSectors).
    uint32_t NextTarget(uint32_t capacity) {
        const uint32_t r1 = Next(), r2 = Next(), r3 = Next();
        const uint32_t x = (r1 % 16) << 24 | r2 << 8 | (r3 % 256);
        if (capacity < SeekReadSectors) return 0;
        const uint32_t t = x % capacity;
        return t > capacity - SeekReadSectors ? capacity - SeekReadSectors : t;
    }

    static constexpr uint32_t SeekReadSectors = 64;  // READ SECTORS length of the second phase

    // Sectors each read of the second phase asks for: 64, or the whole of a smaller drive.
    static uint8_t ReadSectors(uint32_t capacity) {
        return static_cast<uint8_t>(capacity < SeekReadSectors ? capacity : SeekReadSectors);
    }
};

// The process-wide generator.
CSeekRandom& SeekRandom();

}  // namespace tests
