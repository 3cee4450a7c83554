// The console and keyboard operations of the text-mode run-time library, over the installed PC's
// 80x25 text screen and BIOS keyboard. Columns 1..80, rows 1..25.
//
// Output rule: after a character in column 80 the cursor goes to column 1 of the next row; after
// row 25 the screen scrolls up one row (new bottom row blank in the current attribute). So writing
// the cell at (80, 25) scrolls; drawing code that must fill it uses PokeCell.
//
// Choices of this implementation:
// - PutText/PrintF treat four bytes as controls, as the DOS console did: 07h (bell) is dropped,
//   08h moves one column left (not past column 1), 0Dh goes to column 1, 0Ah goes to column 1 of
//   the next row (scrolling at the bottom). Every other byte, 01h..1Fh included, is a CP437 glyph.
// - SaveRect/RestoreRect with a rectangle that is not inside the screen (or is inverted) do nothing.
// - GetCh consumes the whole key and returns its character code (0 for function and cursor keys);
//   it does not keep the scan code back for a second call.
// - The keyboard seam cannot hold a key whose BIOS value is 0, so BiosKey(1) never has to give -1.
// - The screen is presented (handed to the front end) whenever the program delays or looks at the
//   keyboard; that is where a person can see it.
#pragma once

#include <cstdint>

#include "platform/Pc.h"

void SetTextAttr(uint8_t attribute);
uint8_t TextAttr();
void GotoXY(int column, int row);
int WhereX();
int WhereY();
void PutText(const char* text);
void PrintF(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ClearScreen();
void PokeCell(int column, int row, uint8_t character, uint8_t attribute);
void SaveRect(int left, int top, int right, int bottom, uint8_t* buffer);
void RestoreRect(int left, int top, int right, int bottom, const uint8_t* buffer);
void SetCursorType(int type);
void DelayMs(uint32_t milliseconds);
int BiosKey(int function);
int GetCh();

// Bytes a SaveRect buffer needs for the whole screen.
constexpr int ScreenSaveBytes = platform::TextScreen::Columns * platform::TextScreen::Rows * 2;

// Character codes of the keys the system tests (low byte of a KeyEvent).
enum KeyChar : uint8_t {
    KeyCharTab = 0x09,
    KeyCharEnter = 0x0D,
    KeyCharEsc = 0x1B,
    KeyCharSpace = 0x20,
};

// Scan codes of the keys that have no character code (high byte of a KeyEvent).
enum KeyScan : uint8_t {
    KeyScanF1 = 0x3B,
    KeyScanF2 = 0x3C,
    KeyScanF4 = 0x3E,
    KeyScanF10 = 0x44,
    KeyScanUp = 0x48,
    KeyScanPageUp = 0x49,
    KeyScanLeft = 0x4B,
    KeyScanRight = 0x4D,
    KeyScanDown = 0x50,
    KeyScanPageDown = 0x51,
};

constexpr uint8_t KeyCharOf(int key) { return static_cast<uint8_t>(key & 0xFF); }
constexpr uint8_t KeyScanOf(int key) { return static_cast<uint8_t>((key >> 8) & 0xFF); }
