// One cell drawn through the console the way the toolkit draws: cursor there, the character in the
// current attribute. Cells outside the screen are left out, and the cell at (80, 25) is stored
// directly, so toolkit drawing never wraps onto other cells nor scrolls the screen.
#pragma once

#include <cstdint>

#include "platform/Pc.h"
#include "ui/Console.h"

namespace ui {

constexpr int ScreenColumns = platform::TextScreen::Columns;
constexpr int ScreenRows = platform::TextScreen::Rows;

inline void PutCell(int column, int row, uint8_t character) {
    if (column < 1 || column > ScreenColumns || row < 1 || row > ScreenRows) return;
    const bool control = character == 0x07 || character == 0x08 || character == 0x0A || character == 0x0D;
    if ((column == ScreenColumns && row == ScreenRows) || control || character == 0) {
        PokeCell(column, row, character, TextAttr());
        return;
    }
    GotoXY(column, row);
    const char text[2] = {static_cast<char>(character), 0};
    PutText(text);
}

}  // namespace ui
