// Where a family keeps its reserved-area test log: the address of the FDh/FCh commands, taken
// from the family, the 17th model character and the vendor sense data (FBh).
#pragma once

#include <cstdint>
#include <span>

namespace testlog {

struct ReservedAreaAddress {
    uint8_t CylinderLow;
    uint8_t CylinderHigh;
    uint8_t DeviceHead;
    uint8_t SectorCount;
    bool operator==(const ReservedAreaAddress&) const = default;
};

inline constexpr int SenseLocationHigh = 18;  // FromSense1918: Cylinder High
inline constexpr int SenseLocationMid = 19;   // FromSense1918: Cylinder Low - 3; FromSense2019: Cylinder High
inline constexpr int SenseLocationLow = 20;   // FromSense2019: Cylinder Low - 3
inline constexpr uint8_t LocationOffset = 3;  // added to the Cylinder Low byte, 8-bit (no carry)

// `model16` is character 16 of the drive's model text; `sense` is the FBh sector.
ReservedAreaAddress ReservedAreaLocation(uint16_t family, char model16, int device,
                                         std::span<const uint8_t, 512> sense);

}  // namespace testlog
