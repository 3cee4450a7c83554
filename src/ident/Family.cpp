/*
 * Keeps one traits row per family code in a constant table and looks rows up by linear search.
 * TraitsOf compares each row's Code with the requested code in table order and returns the first
 * equal row. The final row, code 0, is returned for any code not found earlier, so a caller always
 * gets a reference to static storage. Because the last row is both a searchable entry and the
 * fallback, its values must stay the ones wanted for unknown families, and the array size must
 * stay the 23 families plus that row.
 */
#include "ident/Family.h"

#include <array>

namespace ident {

namespace {

using enum ReservedLocation;

// clang-format off
//  code        logpg  key asc  location        H    other  D/H   oD/H  SC  errlog stride narrow short
constexpr std::array<FamilyTraits, 24> Families{{
    {Family3110, false, 2, 13, FromSense1918, 0x00, 0x00, 0xE0, 0xE0, 0, false, 0,   false, false},
    {Family3115, false, 2, 13, FromSense1918, 0x00, 0x00, 0xE0, 0xE0, 0, false, 0,   false, false},
    {Family3125, false, 2, 13, FixedByModelH, 0xB2, 0x00, 0xA0, 0xE0, 0, false, 0,   false, false},
    {Family2508, false, 2, 12, FromSense1918, 0x00, 0x00, 0xE0, 0xE0, 1, false, 0,   false, false},
    {Family2509, false, 2, 12, FromSense1918, 0x00, 0x00, 0xE0, 0xE0, 1, false, 0,   false, false},
    {Family2510, false, 2, 13, FromSense1918, 0x00, 0x00, 0xE0, 0xE0, 0, false, 0,   false, false},
    {Family2511, false, 2, 13, FromSense1918, 0x00, 0x00, 0xE0, 0xE0, 0, false, 0,   false, false},
    {Family3135, false, 2, 13, FixedByModelH, 0xD8, 0xE0, 0xA0, 0xA0, 0, false, 0,   false, false},
    {Family3105, false, 2, 12, FromSense1918, 0x00, 0x00, 0xE0, 0xE0, 1, false, 0,   false, false},
    {Family3095, false, 2, 12, FromSense1918, 0x00, 0x00, 0x40, 0x40, 1, false, 0,   false, false},
    {Family2506, false, 2, 12, FromSense1918, 0x00, 0x00, 0x40, 0x40, 1, false, 0,   false, false},
    {Family2507, false, 2, 12, FromSense1918, 0x00, 0x00, 0x40, 0x40, 1, false, 0,   false, false},
    {Family2512, false, 2, 13, FromSense1918, 0x00, 0x00, 0xE0, 0xE0, 0, false, 0,   false, false},
    {Family3145, false, 2, 13, FromSense2019, 0x00, 0x00, 0xA0, 0xA0, 0, false, 0,   false, false},
    {Family3150, false, 2, 13, FromSense2019, 0x00, 0x00, 0xA0, 0xA0, 0, false, 0,   false, false},
    {Family3155, false, 2, 13, FromSense2019, 0x00, 0x00, 0xA0, 0xA0, 0, true,  256, false, false},
    {Family2513, false, 2, 13, FromSense1918, 0x00, 0x00, 0xE0, 0xE0, 0, false, 0,   false, false},
    {Family3160, false, 2, 13, FromSense2019, 0x00, 0x00, 0xA0, 0xA0, 0, true,  128, true,  true },
    {Family3171, true,  4, 5,  FromSense1918, 0x00, 0x00, 0xE0, 0xE0, 0, false, 0,   true,  false},
    {Family2514, false, 2, 13, FromSense1918, 0x00, 0x00, 0xA0, 0xA0, 0, false, 0,   true,  true },
    {Family2515, true,  4, 5,  FromSense1918, 0x00, 0x00, 0xE0, 0xE0, 0, false, 0,   true,  false},
    {Family2516, true,  4, 5,  FromSense1918, 0x00, 0x00, 0xE0, 0xE0, 0, false, 0,   true,  false},
    {Family2517, true,  4, 5,  FromSense1918, 0x00, 0x00, 0xE0, 0xE0, 0, false, 0,   true,  false},
    // Any other code: the "every other family" row.
    {0x0000,     false, 2, 13, FromSense1918, 0x00, 0x00, 0xE0, 0xE0, 0, false, 0,   false, false},
}};
// clang-format on

}  // namespace

// Returns a reference into the constant table that is valid for the whole run. For example, 0x0C58
// (Family3160) matches row 17 and yields ShortGap true, while 0x1234 falls through to the last
// row.
const FamilyTraits& TraitsOf(uint16_t familyCode) {
    for (const auto& traits : Families)
        if (traits.Code == familyCode) return traits;
    // Reached only when no row matched. A lookup of 0 never gets here, because the loop already
    // returns the last row, whose Code is 0.
    return Families.back();
}

}  // namespace ident
