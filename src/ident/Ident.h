// CIdent: IDENTIFY DEVICE, the identity strings and the ModelTable classification.
#pragma once

#include <cstdint>

#include "ata/Ata.h"

class CIdent : public virtual CAta {
public:
    CAta& Ata() { return *this; }

    // The identity of the drive identified last (IDENTIFY words in brackets). Text fields keep
    // the drive's blanks; each word holds two characters, the first in its high byte.
    uint16_t DefaultCylinders = 0;        // [1]
    uint16_t DefaultHeads = 0;            // [3]
    uint16_t DefaultSectorsPerTrack = 0;  // [6]
    char Serial[21] = {};                 // [10..19]
    uint16_t LongExtraBytes = 0;          // [22]
    char Firmware[9] = {};                // [23..26]
    char Model[41] = {};                  // [27..46]
    uint16_t MaxMultipleSectors = 0;      // [47]
    uint16_t PioTimingMode = 0;           // [51]
    uint16_t ValidFields = 0;             // [53]
    uint32_t CurrentCylinders = 0;        // [54], zero-extended
    uint16_t CurrentHeads = 0;            // [55]
    uint16_t CurrentSectorsPerTrack = 0;  // [56]
    uint32_t CurrentCapacity = 0;         // [57..58]
    uint16_t MultipleSetting = 0;         // [59]
    uint32_t LbaSectors = 0;              // [60..61]: user-addressable sectors
    uint16_t MultiwordDma = 0;            // [63]
    uint16_t PioModes = 0;                // [64]
    uint16_t MinDmaCycle = 0;             // [65]
    uint16_t RecommendedDmaCycle = 0;     // [66]
    uint16_t MinPioCycle = 0;             // [67]
    uint16_t MinPioCycleIordy = 0;        // [68]
    uint16_t MajorVersion = 0;            // [80]
    uint16_t MinorVersion = 0;            // [81]
    uint16_t CommandSets1 = 0;            // [82]
    uint16_t CommandSets2 = 0;            // [83]
    uint16_t CommandSetsEnabled1 = 0;     // [85]
    uint16_t CommandSetsEnabled2 = 0;     // [86]
    uint16_t UltraDma = 0;                // [88]
    uint16_t SecurityStatus = 0;          // [128]
    char ModelKey[25] = {};               // first 24 characters of Model, matched against ModelTable
    uint16_t FamilyCode = 0;              // of the last matching row; kept when nothing matches
    uint8_t NotSupported = 0;             // 1 = no ModelTable row matched

    // IDENTIFY DEVICE on a slot (0..3); the 512 bytes land at the start of ReadBuffer.
    bool Identify(int slot);
    // Fills the record from ReadBuffer and classifies the model. The data are not validated.
    void ParseIdentify();
};
