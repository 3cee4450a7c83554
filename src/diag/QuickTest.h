// The QUICK TEST runner's arithmetic: the drive size in decimal megabytes and the estimate of
// the COMPREHENSIVE TEST's duration from the time the outer-area scan took.
#pragma once

#include <cstdint>

// The outer scan covers the first 150 MB; the estimate scales its time to the whole drive.
inline constexpr uint32_t OuterScanMegabytes = 150;

// Integer part of sectors x 0.000512. The constant is the single-precision value (just below
// 0.000512) and the product is formed in extended precision, so 1,000,000 sectors give 511.
uint32_t DecimalMegabytes(uint32_t sectors);

// Minutes a COMPREHENSIVE TEST of a drive of `sectors` should take when the outer scan took
// `outerSeconds` whole seconds: round(m x s / 150 / 60) + 1.
uint16_t EstimateComprehensiveMinutes(uint32_t sectors, int32_t outerSeconds);
