// Frames, panels, buttons, the status line and the progress bars.
#include "ui/DispCtl.h"

#include <algorithm>
#include <cstring>

#include "ui/Console.h"
#include "ui/DrawCell.h"

namespace {

using ui::PutCell;

// One character per frame part, looked up by style through FrameOf.
struct FrameChars {
    uint8_t TopLeft, TopRight, BottomLeft, BottomRight, Horizontal, Vertical;
};

// Indexed by frame style; style 0 (and anything unknown) puts blanks where lines would go.
constexpr FrameChars FrameSets[] = {
    {' ', ' ', ' ', ' ', ' ', ' '},
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
};

// Any style above FrameDouble falls back to the blank row.
const FrameChars& FrameOf(uint8_t style) { return FrameSets[style <= FrameDouble ? style : 0]; }

uint8_t Attr(int fg, int bg) { return static_cast<uint8_t>(fg | bg << 4); }

bool HasText(const char* text) { return text && *text; }

// Recolours the cells of a rectangle, clipped to the screen, keeping their characters. Each cell
// is read back with a one-cell SaveRect and rewritten with PokeCell, which does not scroll at (80,
// 25). The cursor is left on the last cell painted.
void PaintCells(int left, int top, int right, int bottom, uint8_t attribute) {
    for (int row = std::max(top, 1); row <= std::min(bottom, ui::ScreenRows); ++row) {
        for (int column = std::max(left, 1); column <= std::min(right, ui::ScreenColumns); ++column) {
            uint8_t cell[2];
            GotoXY(column, row);
            SaveRect(column, row, column, row, cell);
            PokeCell(column, row, cell[0], attribute);
        }
    }
}

struct ProgressLabel {
    int Column;
    const char* Text;
};

// Ticks and label columns are screen columns. Labels go LabelRowOffset rows below the track, and
// FillChar in FillAttr marks a filled cell.
struct ProgressLayout {
    int FirstColumn;
    int Cells;
    uint8_t TrackAttr;
    uint8_t TickAttr;
    int Ticks[4];
    int TickCount;
    int LabelRowOffset;
    uint8_t LabelAttr;
    ProgressLabel Labels[6];
    int LabelCount;
    uint8_t FillChar;
    uint8_t FillAttr;
};

// Indexed by the progress kind, up to ProgressRestore. The restoration labels sit on the track's
// own row, at columns 17 and 61.
constexpr ProgressLayout ProgressLayouts[] = {
    // Test screens: ten cells per 20 %, labels under the track.
    {15,
     ProgressTestCells,
     0x2F,
     0x2E,
     {25, 35, 45, 55},
     4,
     1,
     0x2E,
     {{15, "0%"}, {25, "20%"}, {35, "40%"}, {45, "60%"}, {55, "80%"}, {65, "100%"}},
     6,
     ' ',
     0x99},
    // Restoration: labels at both ends of the track.
    {20, ProgressRestoreCells, 0x72, 0x72, {}, 0, 0, 0x70, {{17, "0%"}, {61, "100%"}}, 2, ' ', 0x22},
};

}  // namespace

// Fills the rectangle, draws a frame for the single or double style, then the shading, shadow and
// title in that order, so the title is written over the top frame last. FillBlank fills with
// blanks in fg on bg; any other mode fills with the shade character in fillColour on bg.
void CDispCtl::DrawBox(uint8_t x, uint8_t y, uint8_t width, uint8_t height, uint8_t bg, uint8_t frameStyle,
                       uint8_t fg, uint8_t shadow, uint8_t titleColour, const char* title, uint8_t edge,
                       uint8_t fillMode, uint8_t fillColour) {
    if (width == 0 || height == 0) return;
    // Corners are inclusive: x 10 and width 64 give x2 73.
    const int x2 = x + width - 1, y2 = y + height - 1;

    const bool blank = fillMode == FillBlank;
    SetTextAttr(blank ? Attr(fg, bg) : Attr(fillColour, bg));
    const uint8_t fill = blank ? ' ' : CharShade;
    for (int row = y; row <= y2; ++row)
        for (int column = x; column <= x2; ++column) PutCell(column, row, fill);

    if (frameStyle == FrameSingle || frameStyle == FrameDouble) {
        const FrameChars& f = FrameOf(frameStyle);
        const uint8_t attribute = Attr(fg, bg);
        SetTextAttr(attribute);
        for (int column = x + 1; column <= x2 - 1; ++column) {
            PutCell(column, y, f.Horizontal);
            PutCell(column, y2, f.Horizontal);
        }
        for (int row = y + 1; row <= y2 - 1; ++row) {
            PutCell(x, row, f.Vertical);
            PutCell(x2, row, f.Vertical);
        }
        PutCell(x, y, f.TopLeft);
        PutCell(x2, y, f.TopRight);
        PutCell(x, y2, f.BottomLeft);
        // PokeCell keeps a box that touches (80, 25) from scrolling the screen.
        PokeCell(x2, y2, f.BottomRight, attribute);
    }

    // Edge shading only changes the attributes of the frame cells.
    if (edge == EdgeLowerRight) ShadeLowerRight(x, y, width, height, Attr(0, bg));
    if (edge == EdgeUpperLeft) ShadeUpperLeft(x, y, width, height, Attr(0, bg));
    if (shadow == 1) DrawShadow(x, y, x2, y2);
    if (HasText(title)) DrawTitle(x, y, x2, bg, titleColour, title);
}

// Draws a frame like DrawBox but opens it from the middle outward, one column pair per step with
// stepDelayMs between steps, after fitting its size and position to the screen.
void CDispCtl::OpenBox(uint8_t x, uint8_t y, uint8_t width, uint8_t height, uint8_t stepDelayMs, uint8_t bg,
                       uint8_t frameStyle, uint8_t fg, uint8_t shadow, uint8_t titleColour, const char* title,
                       uint8_t edge) {
    SetCursorType(0);

    int left0 = std::clamp<int>(x, 1, ui::ScreenColumns);
    int top0 = std::clamp<int>(y, 1, ui::ScreenRows);
    int w = width, h = height;
    // Minimum sizes: 5 by 2 without a title. With a title, a box under 5 by 2 becomes at least 3
    // high and, if under 5 wide, the title's length plus 6 wide.
    if (!HasText(title)) {
        w = std::max(w, 5);
        h = std::max(h, 2);
    } else if (w < 5 || h < 2) {
        if (w < 5) w = static_cast<int>(std::strlen(title)) + 6;
        h = std::max(h, 3);
    }
    // A box that does not fit is moved left or up, and cut to the screen at most.
    w = std::min(w, ui::ScreenColumns);
    h = std::min(h, ui::ScreenRows);
    // A width of 20 at x 70 is moved to column 61, so it ends at column 80.
    left0 = std::min(left0, ui::ScreenColumns + 1 - w);
    top0 = std::min(top0, ui::ScreenRows + 1 - h);
    const int x1 = left0, y1 = top0, x2 = x1 + w - 1, y2 = y1 + h - 1;

    const FrameChars& f = FrameOf(frameStyle);
    const uint8_t attribute = Attr(fg, bg);
    SetTextAttr(attribute);

    // Draws one column as the box's interior: the horizontal line at top and bottom, blanks between.
    auto interior = [&](int column) {
        for (int row = y1; row <= y2; ++row)
            PutCell(column, row, row == y1 || row == y2 ? f.Horizontal : ' ');
    };

    // Width 10 at column 1: the middle columns are 5 and 6, and the edges go at 4 and 7, 3 and 8,
    // 2 and 9, then 1 and 10 in four steps. Each pair but the last is overwritten with interior on
    // the next step.
    const int mid = x1 + w / 2 - 1;
    interior(mid);
    interior(mid + 1);

    int left = mid - 1, right = mid + 2;
    while (left >= x1 || right <= x2) {
        for (int row = y1; row <= y2; ++row) {
            if (left >= x1) PutCell(left, row, row == y1 ? f.TopLeft : row == y2 ? f.BottomLeft : f.Vertical);
            if (right <= x2) {
                if (row == y2) {
                    // PokeCell keeps (80, 25) from scrolling; fg & 0x0F keeps the colour out of
                    // the background nibble.
                    PokeCell(right, row, f.BottomRight, Attr(fg & 0x0F, bg));
                } else {
                    PutCell(right, row, row == y1 ? f.TopRight : f.Vertical);
                }
            }
        }
        // DelayMs presents the screen, so each step is seen.
        DelayMs(stepDelayMs);
        if (left > x1) interior(left);
        if (right < x2) interior(right);
        --left;
        ++right;
    }

    if (edge == EdgeLowerRight) ShadeLowerRight(x1, y1, w, h, Attr(0, bg));
    if (edge == EdgeUpperLeft) ShadeUpperLeft(x1, y1, w, h, Attr(0, bg));
    if (shadow == 1) DrawShadow(x1, y1, x2, y2);
    if (HasText(title)) DrawTitle(x1, y1, x2, bg, titleColour, title);
}

// Centres the text between left and right with a blank on each side: left 10, right 73 and six
// characters start at column 38, with blanks at 37 and 44.
void CDispCtl::DrawTitle(uint8_t left, uint8_t row, uint8_t right, uint8_t bg, uint8_t fg, const char* text) {
    if (!text) return;
    const int length = static_cast<int>(std::strlen(text));
    const int start = left + (right - left) / 2 - length / 2;
    SetTextAttr(Attr(fg, bg));
    PutCell(start - 1, row, ' ');
    for (int i = 0; i < length; ++i) PutCell(start + i, row, static_cast<uint8_t>(text[i]));
    PutCell(start + length, row, ' ');
}

// Blanks in attribute 07h along the row under the box (from left + 2) and in the two columns to
// its right, starting one row down.
void CDispCtl::DrawShadow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
    SetTextAttr(0x07);
    for (int column = left + 2; column <= right + 1; ++column) PutCell(column, bottom + 1, ' ');
    for (int row = top + 1; row <= bottom + 1; ++row) PutCell(right + 1, row, ' ');
    for (int row = top + 1; row <= bottom + 1; ++row) PutCell(right + 2, row, ' ');
}

// Recolours the bottom row without its corners, and the whole right column.
void CDispCtl::ShadeLowerRight(uint8_t x, uint8_t y, uint8_t width, uint8_t height, uint8_t attribute) {
    PaintCells(x + 1, y + height - 1, x + width - 2, y + height - 1, attribute);
    PaintCells(x + width - 1, y, x + width - 1, y + height - 1, attribute);
}

// Recolours the top row without its corners, and the whole left column.
void CDispCtl::ShadeUpperLeft(uint8_t x, uint8_t y, uint8_t width, uint8_t height, uint8_t attribute) {
    PaintCells(x + 1, y, x + width - 2, y, attribute);
    PaintCells(x, y, x, y + height - 1, attribute);
}

void CDispCtl::PaintRect(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t attribute) {
    PaintCells(left, top, right, bottom, attribute);
}

// Recolours the cell under the cursor, keeping its character.
void CDispCtl::SetCellAttr(uint8_t attribute) {
    const int column = WhereX(), row = WhereY();
    uint8_t cell[2];
    SaveRect(column, row, column, row, cell);
    PokeCell(column, row, cell[0], attribute);
}

// Draws an 8-wide face. ShadowMode 1 adds a half-block shadow one row below and one column right;
// any other mode paints the row below flat in shadowColour. The label goes from labelX,
// independent of x, in highlight when selected is 1.
void CDispCtl::DrawButton(uint8_t x, uint8_t row, uint8_t bg, uint8_t fg, uint8_t shadowColour,
                          uint8_t highlight, uint8_t labelX, const char* label, uint8_t shadowMode,
                          uint8_t selected) {
    constexpr int FaceWidth = 8;
    SetTextAttr(Attr(fg, bg));
    for (int column = x; column < x + FaceWidth; ++column) PutCell(column, row, ' ');

    if (shadowMode == 1) {
        SetTextAttr(Attr(shadowColour, 0));
        for (int column = x + 1; column <= x + FaceWidth; ++column) PutCell(column, row + 1, CharLowerHalf);
        SetTextAttr(Attr(0, shadowColour));
        PutCell(x + FaceWidth, row, CharLowerHalf);
    } else {
        SetTextAttr(Attr(shadowColour, shadowColour));
        for (int column = x; column < x + FaceWidth; ++column) PutCell(column, row + 1, ' ');
    }

    SetTextAttr(Attr(selected == 1 ? highlight : fg, bg));
    if (!label) return;
    for (int i = 0; label[i]; ++i) PutCell(labelX + i, row, static_cast<uint8_t>(label[i]));
}

// Draws the pressed look: the face's first column turns to shadow colour, the face and label move
// one column right over a flat shadow, and the pause lets this be seen.
void CDispCtl::PressButton(uint8_t x, uint8_t row, uint8_t bg, uint8_t fg, uint8_t shadowColour,
                           uint8_t highlight, uint8_t labelX, const char* label, uint8_t selected,
                           uint32_t pauseMs) {
    SetTextAttr(Attr(shadowColour, shadowColour));
    PutCell(x, row, ' ');
    DrawButton(x + 1, row, bg, fg, shadowColour, highlight, labelX + 1, label, 0, selected);
    DelayMs(pauseMs);
}

// Blanks row 25 across the screen with a frameless box, then writes the text from column 2.
void CDispCtl::DrawStatusLine(const char* text, uint8_t fg, uint8_t bg) {
    DrawBox(1, 25, 80, 1, bg, FrameNone, 0, 0, 0, nullptr, EdgeNone, FillBlank, 7);
    GotoXY(2, 25);
    SetTextAttr(Attr(fg, bg));
    if (!text) return;
    // Column 80 of row 25 would scroll the screen: the text stops at column 79.
    for (int i = 0; text[i] && 2 + i < ui::ScreenColumns; ++i)
        PutCell(2 + i, 25, static_cast<uint8_t>(text[i]));
}

// Draws the track, its ticks and its labels for one kind of bar; ProgressCell then fills the cells
// one at a time.
void CDispCtl::DrawProgressBar(uint8_t kind, uint8_t row) {
    if (kind > ProgressRestore) return;
    const ProgressLayout& bar = ProgressLayouts[kind];
    SetTextAttr(bar.TrackAttr);
    for (int i = 0; i < bar.Cells; ++i) PutCell(bar.FirstColumn + i, row, CharShade);
    SetTextAttr(bar.TickAttr);
    for (int i = 0; i < bar.TickCount; ++i) PutCell(bar.Ticks[i], row, CharTick);
    SetTextAttr(bar.LabelAttr);
    for (int i = 0; i < bar.LabelCount; ++i) {
        const ProgressLabel& label = bar.Labels[i];
        for (int k = 0; label.Text[k]; ++k)
            PutCell(label.Column + k, row + bar.LabelRowOffset, static_cast<uint8_t>(label.Text[k]));
    }
}

void CDispCtl::ProgressCell(uint8_t kind, uint8_t row, int cell) {
    if (kind > ProgressRestore) return;
    const ProgressLayout& bar = ProgressLayouts[kind];
    // Cells outside the track are ignored.
    if (cell < 0 || cell >= bar.Cells) return;
    SetTextAttr(bar.FillAttr);
    PutCell(bar.FirstColumn + cell, row, bar.FillChar);
}

// Only peeks, so the key stays for the next read.
uint8_t CDispCtl::KeyWaiting() { return BiosKey(1) != 0 ? 1 : 0; }

// Consumes the key and keeps only its character code, so function and cursor keys give 0.
uint8_t CDispCtl::ReadKeyChar() { return KeyCharOf(BiosKey(0)); }
