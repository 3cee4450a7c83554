// The 80x25 text screen as text, for golden-screen tests and diagnostics: one string of CP437
// bytes per row (the cell characters as stored), and the attributes as hexadecimal.
#pragma once

#include <string>
#include <vector>

#include "platform/Pc.h"

namespace sim {

// 25 rows of 80 characters; `trimRight` drops the blanks at the end of each row.
std::vector<std::string> ScreenRows(const platform::TextScreen& screen, bool trimRight = true);
// The rows joined with '\n' (each row followed by one).
std::string ScreenText(const platform::TextScreen& screen, bool trimRight = true);
// One row's attributes: 80 pairs of upper-case hex digits, no separators.
std::string AttrRow(const platform::TextScreen& screen, int row);

}  // namespace sim
