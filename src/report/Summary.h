// A report object as one line for people (zelkbay report): when, which position and drive, which
// test, the code, the verdict, and the bad blocks.
//   2026-12-12 09:31:40  drive 0  TALVERO TN60102AY  TV0A12345678  COMPREHENSIVE TEST  B10163  FAIL     bad
//   blocks: 10000000
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace report {

// nullopt when the line is not a report object (not JSON, or not an object of this form).
std::optional<std::string> SummaryLine(std::string_view jsonLine);

}  // namespace report
