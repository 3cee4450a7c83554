// CDispCtl: the drawing toolkit over the console (frames, buttons, bars, dialogs). No data: the
// application object derives from it so that every screen draws through the same operations.
//
// Coordinates are 1-based screen columns and rows; colours 0..15; an attribute is fg | bg << 4.
// Every drawing step leaves the console attribute at the last value it set.
//
// Choices of this implementation where callers never go:
// - Cells a box, shadow or button would put outside the screen are left out (nothing wraps or
//   scrolls); the cell at (80, 25) is always stored directly, so drawing never scrolls the screen.
// - OpenBox moves a box that would reach past column 80 or below row 25 left or up until it fits
//   (a box wider or higher than the screen is cut to the screen).
// - An empty title is no title.
// - A status-line text is cut at column 79 so that it cannot scroll the screen.
// - MessageBox: an empty text is laid out as a one-blank text; a text longer than nine rows of
//   the wide layout (539 characters) is cut there so that the box stays on the screen.
// - ListBox: no lines gives -1 at once; at most 23 rows are shown (the box is 25 rows high then);
//   group sizes that do not add up to the line count are mended: lines beyond the groups join the
//   last group, groups beyond the lines are dropped.
#pragma once

#include <cstdint>

// Frame styles, edges and fill modes of the box operations.
enum FrameStyle : uint8_t { FrameNone = 0, FrameSingle = 1, FrameDouble = 2 };
enum EdgeShade : uint8_t { EdgeNone = 0, EdgeLowerRight = 1, EdgeUpperLeft = 2 };
enum FillMode : uint8_t { FillShade = 0, FillBlank = 1 };

// The button sets of MessageBox.
enum ButtonSet : uint8_t {
    ButtonsOk = 0,
    ButtonsOkCancel = 1,
    ButtonsYesNo = 2,
    ButtonsYesNoCancel = 3,
    ButtonsRetryCancel = 4,
    ButtonsAbortRetryIgnore = 5,
};

// What MessageBox returns.
enum MessageResult : uint8_t {
    MessageOk = 0,
    MessageCancel = 1,
    MessageYes = 2,
    MessageNo = 3,
    MessageRetry = 4,
    MessageAbort = 5,
    MessageIgnore = 6,
    MessageEscape = 27,  // Esc with ButtonsOkCancel
    MessageNone = 99,    // Esc with the other sets, or an undefined set
};

// ListBox results besides a line index.
constexpr int16_t ListEscape = -1;
constexpr int16_t ListF1 = 100, ListF2 = 110, ListF4 = 120;  // added to the index

// The two progress bar layouts: the test screens' bar (rows 19 and 18, labels on the row below)
// and the restoration bar (row 14, labels beside it).
enum ProgressBarKind : uint8_t { ProgressTest = 0, ProgressRestore = 1 };
constexpr uint8_t ProgressRowQuick = 19, ProgressRowComprehensive = 18, ProgressRowRestore = 14;
constexpr int ProgressTestCells = 51, ProgressRestoreCells = 40;

// Characters of the toolkit (code page 437).
constexpr uint8_t CharShade = 0xB1, CharLowerHalf = 0xDC, CharTick = 0xB3;

class CDispCtl {
public:
    // Frames, panels and shading.
    void DrawBox(uint8_t x, uint8_t y, uint8_t width, uint8_t height, uint8_t bg, uint8_t frameStyle,
                 uint8_t fg, uint8_t shadow, uint8_t titleColour, const char* title, uint8_t edge,
                 uint8_t fillMode, uint8_t fillColour);
    void OpenBox(uint8_t x, uint8_t y, uint8_t width, uint8_t height, uint8_t stepDelayMs, uint8_t bg,
                 uint8_t frameStyle, uint8_t fg, uint8_t shadow, uint8_t titleColour, const char* title,
                 uint8_t edge);
    void DrawTitle(uint8_t left, uint8_t row, uint8_t right, uint8_t bg, uint8_t fg, const char* text);
    void DrawShadow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);
    void ShadeLowerRight(uint8_t x, uint8_t y, uint8_t width, uint8_t height, uint8_t attribute);
    void ShadeUpperLeft(uint8_t x, uint8_t y, uint8_t width, uint8_t height, uint8_t attribute);
    void PaintRect(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t attribute);
    void SetCellAttr(uint8_t attribute);

    // Buttons and the status line. PressButton is the pressed form every dialog shows on Enter:
    // the face moves one column right over its shadow, then the dialog's pause.
    void DrawButton(uint8_t x, uint8_t row, uint8_t bg, uint8_t fg, uint8_t shadowColour, uint8_t highlight,
                    uint8_t labelX, const char* label, uint8_t shadowMode, uint8_t selected);
    void PressButton(uint8_t x, uint8_t row, uint8_t bg, uint8_t fg, uint8_t shadowColour, uint8_t highlight,
                     uint8_t labelX, const char* label, uint8_t selected, uint32_t pauseMs);
    void DrawStatusLine(const char* text, uint8_t fg, uint8_t bg);

    // Progress bars: the empty track with ticks and labels, then one fill cell at a time
    // (cell 0 is the leftmost; cells outside the bar are ignored).
    void DrawProgressBar(uint8_t kind, uint8_t row);
    void ProgressCell(uint8_t kind, uint8_t row, int cell);

    // Keyboard. KeyWaiting only looks: a loop that waits for a key should read with BiosKey(0)
    // or ReadKeyChar, which wait, rather than spin on KeyWaiting (a simulated keyboard with an
    // empty script would never fill up, and a real one would burn the processor).
    uint8_t KeyWaiting();
    uint8_t ReadKeyChar();

    // Dialogs.
    uint8_t MessageBox(const char* text, uint8_t animate, uint8_t bg, uint8_t textColour, uint8_t frameStyle,
                       uint8_t frameColour, uint8_t shadow, uint8_t buttonSet, uint8_t buttonBg,
                       uint8_t buttonFg, uint8_t highlight, uint8_t titleColour, const char* title,
                       uint8_t edge);
    int16_t ListBox(uint8_t x, uint8_t y, uint8_t animate, uint8_t frameStyle, uint8_t bg, uint8_t lineColour,
                    uint8_t frameColour, uint8_t shadow, const char* header, uint8_t headerColour,
                    const char* const* lines, uint16_t lineCount, uint8_t visibleRows, uint8_t groupCount,
                    const uint16_t* groupSizes, uint8_t barColour, uint8_t edge, uint8_t functionKeys);
    // The verdict of a test on its own screen; 1 for Yes and Ok, 0 for No and Esc. codeChars are
    // the two check characters shown after the code word (no terminating zero needed).
    uint8_t ResultDialog(uint8_t bg, uint8_t textColour, uint8_t frameColour, uint8_t titleColour,
                         const char* title, int lineCount, const char* const* lines, uint8_t ask,
                         uint8_t showCode, uint8_t showModel, uint8_t infoRow, const char* model,
                         uint16_t codeWord, const char* codeChars, uint8_t showNumber, int16_t number);
};
