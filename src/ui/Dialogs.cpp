// The two modal dialogs of the toolkit: the message box and the list box.
#include <algorithm>
#include <cstring>
#include <vector>

#include "ui/Console.h"
#include "ui/DispCtl.h"
#include "ui/DrawCell.h"

namespace {

// The whole screen while a message box is up (message boxes are not nested), and the row of its
// buttons.
uint8_t ScreenSave[ScreenSaveBytes];
// Set by MessageBox to y + h + 1, inside the box two rows above its bottom frame.
uint8_t ButtonRow;

// Face is the button's left column, LabelX is its label's column, and Result is what MessageBox
// returns on Enter.
struct ButtonDef {
    const char* Label;
    uint8_t Face;
    uint8_t LabelX;
    uint8_t Result;
};

struct ButtonSetDef {
    ButtonDef Buttons[3];
    int Count;
    bool ArrowsToggle;  // read with the BIOS (scan codes seen) rather than the character only
};

// Indexed directly by MessageBox's buttonSet, so each row must sit at the index of the Buttons
// constant MessageBox compares for it; Count says how many of the three buttons are used.
constexpr ButtonSetDef ButtonSets[] = {
    {{{"OK", 37, 40, MessageOk}}, 1, false},
    {{{"OK", 31, 34, MessageOk}, {"Cancel", 42, 43, MessageCancel}}, 2, true},
    {{{"Yes", 31, 33, MessageYes}, {"No", 42, 45, MessageNo}}, 2, true},
    {{{"Yes", 26, 28, MessageYes}, {"No", 37, 40, MessageNo}, {"Cancel", 48, 49, MessageCancel}}, 3, false},
    {{{"Retry", 31, 32, MessageRetry}, {"Cancel", 42, 43, MessageCancel}}, 2, true},
    {{{"Abort", 26, 27, MessageAbort}, {"Retry", 37, 38, MessageRetry}, {"Ignore", 48, 49, MessageIgnore}},
     3,
     false},
};
constexpr int ButtonSetCount = sizeof ButtonSets / sizeof ButtonSets[0];

// Text wraps after its 61st character and every 60 more. 539 characters (nine rows) give the
// tallest box that still starts on row 1; a longer text is cut there.
constexpr int FirstTextRow = 61, TextRowLength = 60, MaxTextLength = 539;

// Foreground goes in the low nibble and background in the high one: Attr(15, 1) is 1Fh.
uint8_t Attr(int fg, int bg) { return static_cast<uint8_t>(fg | bg << 4); }

void PutString(int column, int row, const char* text) {
    for (int i = 0; text[i]; ++i) ui::PutCell(column + i, row, static_cast<uint8_t>(text[i]));
}

void FillRow(int left, int right, int row, uint8_t attribute) {
    SetTextAttr(attribute);
    for (int column = left; column <= right; ++column) ui::PutCell(column, row, ' ');
}

// Keys without a character code arrive with a low byte of 0 and the scan code above it.
bool IsScan(int key, uint8_t scan) { return KeyCharOf(key) == 0 && KeyScanOf(key) == scan; }

}  // namespace

// Saves the whole screen, sizes and draws a box for the text, writes the text and buttons, then
// waits for Tab, arrows, Enter or Esc. On Enter or Esc the saved screen is put back before
// returning.
uint8_t CDispCtl::MessageBox(const char* text, uint8_t animate, uint8_t bg, uint8_t textColour,
                             uint8_t frameStyle, uint8_t frameColour, uint8_t shadow, uint8_t buttonSet,
                             uint8_t buttonBg, uint8_t buttonFg, uint8_t highlight, uint8_t titleColour,
                             const char* title, uint8_t edge) {
    SaveRect(1, 1, 80, 25, ScreenSave);

    // A null or empty text becomes one blank, so the box is at least one character wide.
    if (!text || !*text) text = " ";
    const int n = std::min(static_cast<int>(std::strlen(text)), MaxTextLength);
    const bool twoButtonSet =
        buttonSet == ButtonsOkCancel || buttonSet == ButtonsYesNo || buttonSet == ButtonsRetryCancel;
    const bool threeButtonSet = buttonSet == ButtonsYesNoCancel || buttonSet == ButtonsAbortRetryIgnore;
    int w, h, x, y;
    // Text of 60 or more characters gets a 60-wide box that rises as it grows: 100 characters give
    // h = 4, y = 8 and buttons on row 13; 539 give h = 11 and y = 1. Short texts are widened to
    // fit two or three buttons.
    if (n >= 60) {
        w = 60, h = n / 60 + 3, x = 10, y = 12 - h;
    } else if (n <= 20 && twoButtonSet) {
        w = 24, h = 3, x = 27, y = 10;
    } else if (n <= 30 && threeButtonSet) {
        w = 34, h = 3, x = 22, y = 10;
    } else {
        w = n, h = 3, x = 39 - n / 2, y = 10;
    }
    ButtonRow = static_cast<uint8_t>(y + h + 1);

    if (animate == 1) {
        // The frame is four larger than the text area both ways. Animate 1 opens it with a 6 ms
        // step; anything else draws it at once.
        OpenBox(x, y, w + 4, h + 4, 6, bg, frameStyle, frameColour, shadow, titleColour, title, edge);
    } else {
        DrawBox(x, y, w + 4, h + 4, bg, frameStyle, frameColour, shadow, titleColour, title, edge, FillBlank,
                7);
    }

    SetTextAttr(Attr(textColour, bg));
    // Short text is centred near column 41; wrapped text starts at column 12, just inside the box
    // at column 10.
    const int startColumn = n < 60 ? 41 - n / 2 : 12;
    int column = startColumn, row = y + 2;
    for (int i = 0; i < n; ++i) {
        ui::PutCell(column++, row, static_cast<uint8_t>(text[i]));
        const int written = i + 1;
        // Moves to the next row after the 61st character, and then after every 60 more (121, 181,
        // ...).
        if (written >= FirstTextRow && (written - FirstTextRow) % TextRowLength == 0) {
            column = startColumn;
            ++row;
        }
    }

    // An unknown button set gets no buttons and no key loop; MessageNone comes back at once.
    if (buttonSet >= ButtonSetCount) return MessageNone;
    const ButtonSetDef& set = ButtonSets[buttonSet];

    int selected = 0;
    auto drawButtons = [&] {
        for (int i = 0; i < set.Count; ++i) {
            const ButtonDef& b = set.Buttons[i];
            DrawButton(b.Face, ButtonRow, buttonBg, buttonFg, bg, highlight, b.LabelX, b.Label, 1,
                       i == selected);
        }
    };
    drawButtons();

    for (;;) {
        // The dialog polls for a waiting key and then reads it; a read that waits is the same
        // thing without spinning.
        int key = set.ArrowsToggle ? BiosKey(0) : ReadKeyChar();
        const uint8_t character = KeyCharOf(key);
        const bool arrow = set.ArrowsToggle && (IsScan(key, KeyScanLeft) || IsScan(key, KeyScanRight));
        if (character == KeyCharTab || arrow) {
            // Tab and the arrows cycle forward and wrap: with three buttons, button 2 goes to 0.
            selected = (selected + 1) % set.Count;
            drawButtons();
        } else if (character == KeyCharEnter) {
            const ButtonDef& b = set.Buttons[selected];
            // The pressed label is highlighted except in the OK-only box. The 100 ms pause shows
            // the press before the screen is restored.
            PressButton(b.Face, ButtonRow, buttonBg, buttonFg, bg, highlight, b.LabelX, b.Label,
                        buttonSet == ButtonsOk ? 0 : 1, 100);
            RestoreRect(1, 1, 80, 25, ScreenSave);
            return b.Result;
        } else if (character == KeyCharEsc) {
            RestoreRect(1, 1, 80, 25, ScreenSave);
            // Only the OK/Cancel set reports Esc as MessageEscape.
            return buttonSet == ButtonsOkCancel ? MessageEscape : MessageNone;
        }
    }
}

// Shows the lines in a framed list with an optional header and group separators, and moves a bar
// with the arrow and page keys. Returns the line index on Enter and ListEscape on Esc or for an
// empty list. When functionKeys is 1, it returns the index plus ListF1, ListF2 or ListF4.
int16_t CDispCtl::ListBox(uint8_t x, uint8_t y, uint8_t animate, uint8_t frameStyle, uint8_t bg,
                          uint8_t lineColour, uint8_t frameColour, uint8_t shadow, const char* header,
                          uint8_t headerColour, const char* const* lines, uint16_t lineCount,
                          uint8_t visibleRows, uint8_t groupCount, const uint16_t* groupSizes,
                          uint8_t barColour, uint8_t edge, uint8_t functionKeys) {
    constexpr int MaxLineLength = 78, MaxRows = 23;
    if (!lines || lineCount == 0) return ListEscape;
    auto lineText = [&](int i) { return lines[i] ? lines[i] : ""; };

    int longest = 0;
    for (int i = 0; i < lineCount; ++i)
        longest = std::max(longest, static_cast<int>(std::strlen(lineText(i))));
    if (longest > MaxLineLength) return 0;

    // Display rows: the groups' lines with a separator (-1) between groups.
    if (groupCount < 1 || !groupSizes) groupCount = 1;
    std::vector<int> display;
    std::vector<int> displayOf(lineCount);
    int next = 0;
    // With groupSizes {2, 3} and five lines, display is 0, 1, -1, 2, 3, 4 and displayOf maps the
    // lines to 0, 1, 3, 4, 5. Lines beyond the groups' total join the end with no separator.
    for (int g = 0; g < groupCount && next < lineCount; ++g) {
        if (g > 0) display.push_back(-1);
        const int size = groupSizes ? groupSizes[g] : lineCount;
        for (int k = 0; k < size && next < lineCount; ++k) display.push_back(next++);
    }
    while (next < lineCount) display.push_back(next++);
    for (int d = 0; d < static_cast<int>(display.size()); ++d)
        if (display[d] >= 0) displayOf[display[d]] = d;
    const int displayCount = static_cast<int>(display.size());

    // The visible rows are capped by the display rows and kept within 1 to 23, so visibleRows 0
    // gives 1.
    const int rows = std::clamp(std::min<int>(visibleRows, displayCount), 1, MaxRows);
    const int headerLength = header ? static_cast<int>(std::strlen(header)) : 0;
    int width, textColumn;
    // A header wider than every line sets the width (header + 4, or + 5 if odd), and the lines are
    // centred by the longest one on column 41. Otherwise the box is two wider than the longest
    // line. Example: header 10 and longest 6 give width 14 and text at column 38.
    if (headerLength > longest) {
        width = headerLength + (headerLength % 2 == 0 ? 4 : 5);
        textColumn = 41 - longest / 2;
    } else {
        width = longest + 2;
        textColumn = x + 1;
    }
    const int height = rows + 2;
    const int innerLeft = x + 1, innerRight = x + width - 2;

    SetCursorType(0);
    if (animate != 0) {
        OpenBox(x, y, width, height, 15, bg, frameStyle, frameColour, shadow, headerColour, header, edge);
    } else {
        DrawBox(x, y, width, height, bg, frameStyle, frameColour, shadow, headerColour, header, edge,
                FillBlank, 7);
    }

    const uint8_t normal = Attr(lineColour, bg);
    int top = 0;
    int selected = 0;

    // Line text is drawn without clearing the row, which is why drawViewport clears rows when it
    // scrolls.
    auto drawRow = [&](int d) {
        const int row = y + 1 + (d - top);
        SetTextAttr(normal);
        if (display[d] < 0) {
            for (int column = innerLeft; column <= innerRight; ++column) ui::PutCell(column, row, '-');
        } else {
            PutString(textColumn, row, lineText(display[d]));
        }
    };
    auto drawViewport = [&](bool clear) {
        for (int i = 0; i < rows && top + i < displayCount; ++i) {
            if (clear) FillRow(innerLeft, innerRight, y + 1 + i, Attr(bg, bg));
            drawRow(top + i);
        }
    };
    // Paints the bar over the whole inner row; called with the normal attribute, it erases the bar
    // before the bar moves.
    auto paintSelected = [&](uint8_t attribute) {
        const int row = y + 1 + (displayOf[selected] - top);
        FillRow(innerLeft, innerRight, row, attribute);
        PutString(textColumn, row, lineText(selected));
    };

    drawViewport(false);
    paintSelected(Attr(lineColour, barColour));

    const int last = lineCount - 1;
    // The top at which the last display rows fill the view.
    const int bottomTop = std::max(0, displayCount - rows);
    for (;;) {
        const int key = BiosKey(0);
        const uint8_t character = KeyCharOf(key);
        if (character == KeyCharEnter) return static_cast<int16_t>(selected);
        if (character == KeyCharEsc) return ListEscape;
        if (functionKeys == 1) {
            if (IsScan(key, KeyScanF1)) return static_cast<int16_t>(selected + ListF1);
            if (IsScan(key, KeyScanF2)) return static_cast<int16_t>(selected + ListF2);
            if (IsScan(key, KeyScanF4)) return static_cast<int16_t>(selected + ListF4);
        }
        const bool down = IsScan(key, KeyScanDown), up = IsScan(key, KeyScanUp);
        const bool pageUp = IsScan(key, KeyScanPageUp), pageDown = IsScan(key, KeyScanPageDown);
        if (!down && !up && !pageUp && !pageDown) continue;

        paintSelected(normal);
        const int oldTop = top;
        // PageUp and PageDown jump to the first and last line; Down on the last line and Up on the
        // first wrap round.
        if (pageUp || (down && selected == last)) {
            selected = 0;
            top = 0;
        } else if (pageDown || (up && selected == 0)) {
            selected = last;
            top = bottomTop;
        } else {
            // Steps by line, so separators are passed over, and top follows to keep the line in
            // view: with 3 rows and top 0, moving to display row 3 makes top 1.
            selected += down ? 1 : -1;
            const int d = displayOf[selected];
            if (d >= top + rows) top = d - rows + 1;
            if (d < top) top = d;
        }
        if (top != oldTop) drawViewport(true);
        paintSelected(Attr(lineColour, barColour));
    }
}
