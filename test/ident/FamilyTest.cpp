/*
 * Checks the per-family trait records that TraitsOf returns against expected values. The selection
 * test walks ModelTable through FamiliesWhere, so it only sees families that own at least one
 * table row, and it compares the whole set of families that have each trait. The addressing test
 * looks up family codes directly, including one code absent from the table, to pin the
 * reserved-area location rule, the cylinder low values and the device/head bases.
 */
#include "ident/Family.h"

#include <gtest/gtest.h>

#include <set>

#include "ident/ModelTable.h"

using namespace ident;

namespace {

// Collects the family code of each ModelTable row whose traits pass the predicate. The set drops
// repeats from families that span several rows, so each family counts once, and an empty result
// means no row's family qualifies.
std::set<uint16_t> FamiliesWhere(bool (*test)(const FamilyTraits&)) {
    std::set<uint16_t> codes;
    for (const auto& entry : ModelTable)
        if (test(TraitsOf(entry.FamilyCode()))) codes.insert(entry.FamilyCode());
    return codes;
}

}  // namespace

TEST(Family, SelectionsByFamilyCode) {
    using Set = std::set<uint16_t>;
    // The lambdas capture nothing, which lets them convert to the plain function pointer that
    // FamiliesWhere takes. Each expected set must match exactly, so a family that gains or loses a
    // trait fails the check.
    EXPECT_EQ(FamiliesWhere([](const FamilyTraits& t) { return t.LogPageRecord; }),
              (Set{Family3171, Family2515, Family2516, Family2517}));
    EXPECT_EQ(
        FamiliesWhere([](const FamilyTraits& t) { return t.SenseKeyOffset == 4 && t.SenseAscOffset == 5; }),
        (Set{Family3171, Family2515, Family2516, Family2517}));
    EXPECT_EQ(
        FamiliesWhere([](const FamilyTraits& t) { return t.SenseKeyOffset == 2 && t.SenseAscOffset == 12; }),
        (Set{Family3095, Family3105, Family2506, Family2507, Family2508, Family2509}));
    EXPECT_EQ(FamiliesWhere([](const FamilyTraits& t) { return t.ReservedSectorCount == 1; }),
              (Set{Family3095, Family3105, Family2506, Family2507, Family2508, Family2509}));
    EXPECT_EQ(FamiliesWhere([](const FamilyTraits& t) { return t.KeepsErrorLog; }),
              (Set{Family3155, Family3160}));
    EXPECT_EQ(FamiliesWhere([](const FamilyTraits& t) { return t.NarrowModel; }),
              (Set{Family3160, Family3171, Family2514, Family2515, Family2516, Family2517}));
    EXPECT_EQ(FamiliesWhere([](const FamilyTraits& t) { return t.ShortGap; }), (Set{Family3160, Family2514}));
    // The two families that keep an error log use different strides, 256 and 128.
    EXPECT_EQ(TraitsOf(Family3155).ErrorLogStride, 256);
    EXPECT_EQ(TraitsOf(Family3160).ErrorLogStride, 128);
}

// Reserved-area address form: Cylinder Low rule and Device/Head base per family (and, for the
// families that decide by it, per model character 16).
TEST(Family, ReservedAreaAddressing) {
    struct Case {
        uint16_t Code;
        ReservedLocation Location;
        uint8_t HCylinderLow, OtherCylinderLow, DeviceHeadH, DeviceHeadOther;
    };
    // Both families pick their cylinder low by model character 16. Family3135 keeps the
    // device/head base at 0xA0 in both cases, while Family3125 switches it from 0xA0 to 0xE0.
    const Case cases[] = {
        {Family3135, ReservedLocation::FixedByModelH, 0xD8, 0xE0, 0xA0, 0xA0},
        {Family3125, ReservedLocation::FixedByModelH, 0xB2, 0x00, 0xA0, 0xE0},
    };
    for (const auto& c : cases) {
        const FamilyTraits& t = TraitsOf(c.Code);
        EXPECT_EQ(t.Location, c.Location);
        EXPECT_EQ(t.HCylinderLow, c.HCylinderLow);
        EXPECT_EQ(t.OtherCylinderLow, c.OtherCylinderLow);
        EXPECT_EQ(t.DeviceHeadBase, c.DeviceHeadH);
        EXPECT_EQ(t.OtherDeviceHeadBase, c.DeviceHeadOther);
    }
    struct Plain {
        uint16_t Code;
        ReservedLocation Location;
        uint8_t DeviceHead;
    };
    const Plain plain[] = {
        {Family3145, ReservedLocation::FromSense2019, 0xA0},
        {Family3150, ReservedLocation::FromSense2019, 0xA0},
        {Family3155, ReservedLocation::FromSense2019, 0xA0},
        {Family3160, ReservedLocation::FromSense2019, 0xA0},
        {Family2514, ReservedLocation::FromSense1918, 0xA0},
        {Family3095, ReservedLocation::FromSense1918, 0x40},
        {Family2506, ReservedLocation::FromSense1918, 0x40},
        {Family2507, ReservedLocation::FromSense1918, 0x40},
        {Family3105, ReservedLocation::FromSense1918, 0xE0},
        {Family2508, ReservedLocation::FromSense1918, 0xE0},
        {Family2509, ReservedLocation::FromSense1918, 0xE0},
        {Family3110, ReservedLocation::FromSense1918, 0xE0},
        {Family3115, ReservedLocation::FromSense1918, 0xE0},
        {Family2510, ReservedLocation::FromSense1918, 0xE0},
        {Family2511, ReservedLocation::FromSense1918, 0xE0},
        {Family2512, ReservedLocation::FromSense1918, 0xE0},
        {Family2513, ReservedLocation::FromSense1918, 0xE0},
        {0x1234, ReservedLocation::FromSense1918, 0xE0},
    };
    // The 0x1234 entry is a code outside the table and expects FromSense1918 with base 0xE0, so
    // TraitsOf answers unknown codes instead of failing. Every plain entry expects the same base
    // for both model forms.
    for (const auto& c : plain) {
        const FamilyTraits& t = TraitsOf(c.Code);
        // std::hex prints the failing family code in hexadecimal in the failure message.
        EXPECT_EQ(t.Location, c.Location) << std::hex << c.Code;
        EXPECT_EQ(t.DeviceHeadBase, c.DeviceHead) << std::hex << c.Code;
        EXPECT_EQ(t.OtherDeviceHeadBase, c.DeviceHead) << std::hex << c.Code;
    }
}
