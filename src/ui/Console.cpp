/*
 * Implements the console calls on the text screen, keyboard and clock of platform::Pc(), looking
 * each one up on every call, so with none installed the calls do nothing or return defaults
 * (cursor 1, key 0). Text output goes through PutByte, which shares the current attribute with
 * ClearScreen and scrolling. Every call that changes the screen bumps Generation once. The screen
 * is presented only from DelayMs and BiosKey.
 */
#include "ui/Console.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

using platform::Cell;
using platform::TextScreen;

constexpr int Columns = TextScreen::Columns;
constexpr int Rows = TextScreen::Rows;
constexpr uint8_t DefaultAttribute = 0x07;

// Shared by PutByte, ScrollUp and ClearScreen, and kept until the next SetTextAttr.
uint8_t currentAttribute = DefaultAttribute;

TextScreen* Screen() {
    platform::Video* video = platform::Pc().Display;
    return video ? &video->Screen() : nullptr;
}

void Present() {
    if (platform::Video* video = platform::Pc().Display) video->Present();
}

bool OnScreen(int column, int row) { return column >= 1 && column <= Columns && row >= 1 && row <= Rows; }

bool RectOnScreen(int left, int top, int right, int bottom) {
    return OnScreen(left, top) && OnScreen(right, bottom) && left <= right && top <= bottom;
}

// Cells are row-major, so shifting them by Columns moves each row up one; the freed bottom row is
// blanked in the current attribute.
void ScrollUp(TextScreen& screen) {
    std::copy(screen.Cells.begin() + Columns, screen.Cells.end(), screen.Cells.begin());
    std::fill(screen.Cells.end() - Columns, screen.Cells.end(), Cell{' ', currentAttribute});
}

// Moves the cursor to column 1 of the next row, scrolling when it leaves row 25.
void NewLine(TextScreen& screen) {
    screen.CursorX = 1;
    if (screen.CursorY < Rows) {
        ++screen.CursorY;
    } else {
        ScrollUp(screen);
    }
}

// The four control bytes only move the cursor. Any other byte is stored at the cursor before it
// advances, so a byte written at (80, 25) lands there and is then scrolled up to row 24.
void PutByte(TextScreen& screen, uint8_t byte) {
    switch (byte) {
        case 0x07:
            return;
        case 0x08:
            screen.CursorX = std::max(1, screen.CursorX - 1);
            return;
        case 0x0A:
            NewLine(screen);
            return;
        case 0x0D:
            screen.CursorX = 1;
            return;
        default:
            break;
    }
    screen.At(screen.CursorX, screen.CursorY) = Cell{byte, currentAttribute};
    if (screen.CursorX < Columns) {
        ++screen.CursorX;
    } else {
        NewLine(screen);
    }
}

}  // namespace

void SetTextAttr(uint8_t attribute) { currentAttribute = attribute; }

uint8_t TextAttr() { return currentAttribute; }

void GotoXY(int column, int row) {
    TextScreen* screen = Screen();
    if (!screen || !OnScreen(column, row)) return;
    screen->CursorX = column;
    screen->CursorY = row;
    ++screen->Generation;
}

int WhereX() {
    TextScreen* screen = Screen();
    return screen ? screen->CursorX : 1;
}

int WhereY() {
    TextScreen* screen = Screen();
    return screen ? screen->CursorY : 1;
}

void PutText(const char* text) {
    TextScreen* screen = Screen();
    if (!screen || !text) return;
    // Generation is bumped once for the whole string, not per byte.
    for (const char* p = text; *p; ++p) PutByte(*screen, static_cast<uint8_t>(*p));
    ++screen->Generation;
}

void PrintF(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    // Output longer than 511 characters is cut by vsnprintf.
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    PutText(buffer);
}

void ClearScreen() {
    TextScreen* screen = Screen();
    if (!screen) return;
    screen->Cells.fill(Cell{' ', currentAttribute});
    screen->CursorX = 1;
    screen->CursorY = 1;
    ++screen->Generation;
}

void PokeCell(int column, int row, uint8_t character, uint8_t attribute) {
    TextScreen* screen = Screen();
    if (!screen || !OnScreen(column, row)) return;
    screen->At(column, row) = Cell{character, attribute};
    ++screen->Generation;
}

// Copies the inclusive rectangle row by row, two bytes per cell (character, then attribute); the
// whole screen takes 80 x 25 x 2 = 4000 bytes. Reading changes nothing, so Generation stays.
void SaveRect(int left, int top, int right, int bottom, uint8_t* buffer) {
    const TextScreen* screen = Screen();
    if (!screen || !buffer || !RectOnScreen(left, top, right, bottom)) return;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            const Cell& cell = screen->At(column, row);
            *buffer++ = cell.Char;
            *buffer++ = cell.Attr;
        }
    }
}

// Expects the layout SaveRect writes, for the same rectangle.
void RestoreRect(int left, int top, int right, int bottom, const uint8_t* buffer) {
    TextScreen* screen = Screen();
    if (!screen || !buffer || !RectOnScreen(left, top, right, bottom)) return;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            Cell& cell = screen->At(column, row);
            cell.Char = *buffer++;
            cell.Attr = *buffer++;
        }
    }
    ++screen->Generation;
}

void SetCursorType(int type) {
    TextScreen* screen = Screen();
    // Only types 0 to 2 are taken; others leave the cursor as it was.
    if (!screen || type < 0 || type > 2) return;
    screen->CursorType = type;
    ++screen->Generation;
}

void DelayMs(uint32_t milliseconds) {
    // Presented first, so the screen is visible for the whole delay.
    Present();
    if (platform::BiosClock* clock = platform::Pc().Clock) clock->DelayMs(milliseconds);
}

// Function 0 consumes a key, and function 1 only peeks. Any other function returns 0, and so does
// a missing keyboard, without presenting.
int BiosKey(int function) {
    platform::Keyboard* keys = platform::Pc().Keys;
    if (!keys) return 0;
    Present();
    switch (function) {
        case 0:
            return keys->Read();
        case 1:
            return keys->Peek();
        default:
            return 0;
    }
}

int GetCh() { return KeyCharOf(BiosKey(0)); }
