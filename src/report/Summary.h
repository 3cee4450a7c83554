// Report objects as lines for people (zelkbay report): when, which position and drive, which
// test, the code, the verdict, and the bad blocks, in columns that line up over the whole listing:
//   2026-12-12 09:31:40  drive 0  TALVERO TN60102AY  TV0A12345678  QUICK TEST          A00063  PASS     no
//   bad blocks
//   -                    drive 0  TALVERO TN60102AY  TV0A12345678  RESTORATION         -       DONE     bad
//   blocks: 123456 (restored)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace report {

// The cells of one object's line, left to right; nullopt when the line is not a report object
// (not JSON, or not an object of this form).
std::optional<std::vector<std::string>> SummaryCells(std::string_view jsonLine);

// The rows as lines: each column but the last as wide as its widest cell (and at least as wide as
// a clock reading, a test's name, a code and a verdict), two blanks between columns.
std::vector<std::string> SummaryLines(const std::vector<std::vector<std::string>>& rows);

}  // namespace report
