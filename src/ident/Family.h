// What a drive family (the FamilyCode of its ModelTable row) selects elsewhere: the layouts of its
// vendor data, where it keeps the test log, and how its lines are laid out on screen. One row per
// family code, looked up here, so no other file needs an if-chain over family codes.
#pragma once

#include <cstdint>

namespace ident {

// Where the reserved-area test log of a family lives (the FDh/FCh command's address).
enum class ReservedLocation : uint8_t {
    FromSense2019,  // Cylinder Low = sense byte 20 + 3, Cylinder High = sense byte 19
    FromSense1918,  // Cylinder Low = sense byte 19 + 3, Cylinder High = sense byte 18
    FixedByModelH,  // fixed Cylinder Low by Model[16] == 'H' (HCylinderLow) or not (OtherCylinderLow)
};

struct FamilyTraits {
    uint16_t Code;
    bool LogPageRecord;           // 1024-byte record in vendor log page A0h (else reserved area)
    uint8_t SenseKeyOffset;       // FBh sense data: sense key byte
    uint8_t SenseAscOffset;       // FBh sense data: additional sense code byte
    ReservedLocation Location;    // reserved-area log address
    uint8_t HCylinderLow;         // FixedByModelH: Cylinder Low when Model[16] == 'H' (0: rule below)
    uint8_t OtherCylinderLow;     // FixedByModelH: Cylinder Low otherwise (0: use FromSense1918)
    uint8_t DeviceHeadBase;       // A0h, 40h or E0h, ORed with device << 4 (FixedByModelH: 'H')
    uint8_t OtherDeviceHeadBase;  // FixedByModelH, Model[16] != 'H': Device/Head base
    uint8_t ReservedSectorCount;  // Sector Count of FDh/FCh: 0 or 1
    bool KeepsErrorLog;           // Post-SMART reads attributes and error-log pages 31h/32h
    uint16_t ErrorLogStride;      // entry stride of pages 31h/32h (0: no error log)
    bool NarrowModel;             // drive list and info panel: model column 27 instead of 29
    bool ShortGap;                // drive list: 3 blanks before STATUS instead of 5
};

// The traits of a family code; an unknown code gets the "every other family" row.
const FamilyTraits& TraitsOf(uint16_t familyCode);

// The 23 family codes in ModelTable order of first appearance.
inline constexpr uint16_t Family3110 = 0x0C26, Family3115 = 0x0C2B, Family3125 = 0x0C35, Family2508 = 0x09CC,
                          Family2509 = 0x09CD, Family2510 = 0x09CE, Family2511 = 0x09CF, Family3135 = 0x0C3F,
                          Family3105 = 0x0C21, Family3095 = 0x0C17, Family2506 = 0x09CA, Family2507 = 0x09CB,
                          Family2512 = 0x09D0, Family3145 = 0x0C49, Family3150 = 0x0C4E, Family3155 = 0x0C53,
                          Family2513 = 0x09D1, Family3160 = 0x0C58, Family3171 = 0x0C63, Family2514 = 0x09D2,
                          Family2515 = 0x09D3, Family2516 = 0x09D4, Family2517 = 0x09D5;

}  // namespace ident
