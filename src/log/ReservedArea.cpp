/*
 * Computes the FDh/FCh address from the family traits, the model's 17th character and the sense
 * sector. FixedByModelH families use a fixed Cylinder Low unless that byte is 0. In that case they
 * fall back to the FromSense1918 rule but keep the Device/Head base chosen by the 'H' test.
 */
#include "log/ReservedArea.h"

#include "ident/Family.h"

namespace testlog {

ReservedAreaAddress ReservedAreaLocation(uint16_t family, char model16, int device,
                                         std::span<const uint8_t, 512> sense) {
    const ident::FamilyTraits& t = ident::TraitsOf(family);
    uint8_t deviceHead = t.DeviceHeadBase;
    auto location = t.Location;
    if (location == ident::ReservedLocation::FixedByModelH) {
        const bool h = model16 == 'H';
        const uint8_t fixedLow = h ? t.HCylinderLow : t.OtherCylinderLow;
        // A non-'H' model switches to the other base, even when it falls back to the sense rule.
        // For Family3125, a non-'H' model has OtherCylinderLow 0, so it uses sense bytes 19 and 18
        // with base 0xE0.
        if (!h) deviceHead = t.OtherDeviceHeadBase;
        if (fixedLow)
            return {fixedLow, 0, static_cast<uint8_t>(deviceHead | (device % 2) << 4), t.ReservedSectorCount};
        location = ident::ReservedLocation::FromSense1918;  // no fixed place for this model
    }
    const auto dh = static_cast<uint8_t>(deviceHead | (device % 2) << 4);
    if (location == ident::ReservedLocation::FromSense2019)
        return {static_cast<uint8_t>(sense[SenseLocationLow] + LocationOffset), sense[SenseLocationMid], dh,
                t.ReservedSectorCount};
    return {static_cast<uint8_t>(sense[SenseLocationMid] + LocationOffset), sense[SenseLocationHigh], dh,
            t.ReservedSectorCount};
}

}  // namespace testlog
