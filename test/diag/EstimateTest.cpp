/*
 * Checks DecimalMegabytes and EstimateComprehensiveMinutes. The megabyte count uses a
 * single-precision constant, so 1,000,000 sectors give 511 rather than the 512 that exact
 * arithmetic gives, and 20,000,000 sectors give 10,239. The minute estimate rounds a value to the
 * nearest whole number and then adds one.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "diag/QuickTest.h"

namespace {

TEST(DecimalMegabytes, UsesTheSinglePrecisionConstant) {
    EXPECT_EQ(DecimalMegabytes(1'000'000), 511u);
    EXPECT_EQ(DecimalMegabytes(20'000'000), 10'239u);
    EXPECT_EQ(DecimalMegabytes(307'200), 157u);
    EXPECT_EQ(DecimalMegabytes(0), 0u);
}

struct EstimateCase {
    uint32_t Sectors;
    int32_t Seconds;
    uint16_t Minutes;
};
void PrintTo(const EstimateCase& c, std::ostream* os) {
    *os << c.Sectors << " sectors, " << c.Seconds << " s";
}

class Estimate : public testing::TestWithParam<EstimateCase> {};

// In the first case x = 45.51 rounds to 46, and adding one gives the expected 47. In the last case
// 510.489 rounds down to 510, and adding one gives 511.
TEST_P(Estimate, RoundsAndAddsOne) {
    EXPECT_EQ(EstimateComprehensiveMinutes(GetParam().Sectors, GetParam().Seconds), GetParam().Minutes);
}

INSTANTIATE_TEST_SUITE_P(All, Estimate,
                         testing::Values(EstimateCase{20'000'000, 40, 47},      // x = 45.51
                                         EstimateCase{20'000'000, 12, 15},      // x = 13.65
                                         EstimateCase{20'000'000, 0, 1},        // scan under a second
                                         EstimateCase{1'000'000, 9000, 512},    // m = 511: x = 511.0
                                         EstimateCase{1'000'000, 9009, 513},    // x = 511.51
                                         EstimateCase{1'000'000, 8991, 511}));  // x = 510.489 -> 510 + 1

}  // namespace
