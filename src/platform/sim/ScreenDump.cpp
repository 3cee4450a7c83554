/*
 * Turns a TextScreen's 25 rows of 80 cells into strings, row by row and top to bottom. ScreenText
 * joins the rows of ScreenRows, and AttrRow gives one row's attributes in hexadecimal.
 */
#include "platform/sim/ScreenDump.h"

#include "platform/sim/Trace.h"

namespace sim {

std::vector<std::string> ScreenRows(const platform::TextScreen& screen, bool trimRight) {
    std::vector<std::string> rows;
    for (int row = 1; row <= platform::TextScreen::Rows; ++row) {
        std::string line;
        for (int column = 1; column <= platform::TextScreen::Columns; ++column)
            line += static_cast<char>(screen.At(column, row).Char);
        // For an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // row is erased to an empty string.
        if (trimRight) line.erase(line.find_last_not_of(' ') + 1);
        rows.push_back(std::move(line));
    }
    return rows;
}

std::string ScreenText(const platform::TextScreen& screen, bool trimRight) {
    std::string text;
    for (const std::string& row : ScreenRows(screen, trimRight)) text += row + '\n';
    return text;
}

std::string AttrRow(const platform::TextScreen& screen, int row) {
    std::string attrs;
    for (int column = 1; column <= platform::TextScreen::Columns; ++column)
        attrs += Hex2(screen.At(column, row).Attr);
    return attrs;
}

}  // namespace sim
