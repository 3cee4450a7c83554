/*
 * Converts sector counts to decimal megabytes and estimates a comprehensive test's length in
 * minutes from how long the outer scan of OuterScanMegabytes took.
 */
#include "tests/QuickTest.h"

#include <cmath>

namespace {
// 512 bytes divided by one million.
constexpr float BytesPerSectorInMb = 0.000512f;
}

uint32_t DecimalMegabytes(uint32_t sectors) {
    return static_cast<uint32_t>(static_cast<long double>(sectors) *
                                 static_cast<long double>(BytesPerSectorInMb));
}

uint16_t EstimateComprehensiveMinutes(uint32_t sectors, int32_t outerSeconds) {
    const int32_t m = static_cast<int32_t>(DecimalMegabytes(sectors));
    // A 32-bit product, as the estimate has always been formed (wrapping, never undefined).
    const auto product = static_cast<int32_t>(static_cast<int64_t>(m) * outerSeconds);
    const double x = static_cast<double>(product) / OuterScanMegabytes / 60;
    const double whole = std::trunc(x);
    int32_t minutes = static_cast<int32_t>(whole);
    // Rounds half up; then one more minute is added.
    if (x - whole >= 0.5) ++minutes;
    return static_cast<uint16_t>(minutes + 1);
}
