/*
 * Tests CDispCtl's modal dialogs, MessageBox and ListBox, on the UiTest fixture's simulated
 * screen, key queue and clock. A dialog puts back the cells it covered before it returns, so most
 * tests capture the screen from inside the fixture's Keys.OnRead or Clock.OnDelay hooks, while the
 * dialog waits for a key or pauses. Each test paints a known pattern, queues keys, calls the
 * dialog and compares its result with the Message constants or a list index. ListBoxTest builds on
 * DialogsTest and adds Run, which records the visible list rows at every key read.
 */
#include <string>
#include <vector>

#include "UiFixture.h"
#include "ui/DispCtl.h"

namespace uitest {
namespace {

class DialogsTest : public UiTest {
protected:
    // The dialog object under test; gtest builds a fresh fixture for each test, so nothing carries
    // over between tests.
    CDispCtl Ui;
    std::vector<std::string> Seen;  // screen rows captured when the dialog first waits for a key

    // Paints every cell 'x' in 1Fh, so any cell a dialog draws, or fails to put back, differs from
    // the pattern.
    void Pattern() {
        for (auto& cell : Screen().Cells) cell = {'x', 0x1F};
    }
    // The box glyphs are strings rather than single chars, so the std::string(count, char)
    // constructor cannot repeat them.
    static std::string Repeat(const std::string& glyph, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += glyph;
        return text;
    }
    // Records rows first..last (columns left..right) at the first keyboard read.
    void CaptureAtFirstRead(int first, int last, int left, int right) {
        // Captures the bounds by value so they outlive this call. The empty() guard keeps only the
        // first read, because later reads, for example after a Tab, would append the rows again.
        Keys.OnRead = [=, this] {
            if (!Seen.empty()) return;
            for (int row = first; row <= last; ++row) Seen.push_back(Span(row, left, right));
        };
    }
    // The quit confirmation shared by several tests. Its arguments are passed as they stand, and
    // the tests check only the layout and the result it produces.
    uint8_t Quit() {
        return Ui.MessageBox("Are you sure you want to quit?", 1, 7, 1, 2, 14, 1, 2, 2, 0, 14, 14, nullptr,
                             0);
    }
};

// Rows 10..17, columns 23..59: the frame spans columns 24..57 (32 inner columns). The shadow
// covers columns 58..59 from the second row down, and the row below the frame from column 26,
// which is why the first row ends "xx" and the last row starts "xxx".
TEST_F(DialogsTest, QuitConfirmationLayout) {
    Pattern();
    Push({KeyEnter});
    CaptureAtFirstRead(10, 17, 23, 59);
    // A lone Enter returns MessageYes, so Yes is the button selected on entry.
    EXPECT_EQ(Quit(), MessageYes);
    const std::vector<std::string> expected = {
        "x╔" + Repeat("═", 32) + "╗xx",
        "x║" + std::string(32, ' ') + "║  ",
        "x║ Are you sure you want to quit? ║  ",
        "x║" + std::string(32, ' ') + "║  ",
        "x║" + std::string(8, ' ') + "Yes   ▄" + std::string(5, ' ') + "No   ▄" + std::string(6, ' ') + "║  ",
        "x║" + std::string(7, ' ') + Repeat("▄", 8) + "   " + Repeat("▄", 8) + std::string(6, ' ') + "║  ",
        "x╚" + Repeat("═", 32) + "╝  ",
        "xxx" + std::string(34, ' '),
    };
    EXPECT_EQ(Seen, expected);
}

// Each case checks the result, that every covered cell is put back and that exactly the queued
// keys were read. Tab moves to No and Esc gives MessageNone. Left from Yes reaches No. A, F10,
// Down and Space change nothing.
TEST_F(DialogsTest, QuitConfirmationKeysAndScreenRestored) {
    struct Case {
        std::vector<platform::KeyEvent> Keys;
        uint8_t Result;
    };
    const Case cases[] = {
        {{KeyEnter}, MessageYes},         {{KeyTab, KeyEnter}, MessageNo},
        {{KeyEsc}, MessageNone},          {{KeyRight, KeyLeft, KeyEnter}, MessageYes},
        {{KeyLeft, KeyEnter}, MessageNo}, {{KeyA, KeyF10, KeyDown, KeySpace, KeyEnter}, MessageYes},
    };
    for (const Case& c : cases) {
        Pattern();
        PutText("cursor");
        const auto before = Screen().Cells;
        // assign rather than append, so a case never sees keys left over from the one before.
        Keys.Queue.assign(c.Keys.begin(), c.Keys.end());
        EXPECT_EQ(Quit(), c.Result);
        EXPECT_TRUE(Screen().Cells == before);
        EXPECT_TRUE(Keys.Queue.empty());
    }
}

// The capture runs inside the 100 delay, after the button is drawn pressed but before the box is
// removed. The column where the face began (42) now shows the 77h background, so the pressed face
// starts one column to the right.
TEST_F(DialogsTest, PressedButtonIsShownBeforeTheScreenComesBack) {
    std::string pressed;
    Clock.OnDelay = [&] {
        if (Clock.Delays.back() == 100) pressed = Span(14, 41, 51) + "|" + Attrs(14, 42, 46);
    };
    // A uniform 77h background makes the column the pressed button vacates recognisable.
    SetTextAttr(0x77);
    ClearScreen();
    Push({KeyTab, KeyEnter});
    EXPECT_EQ(Quit(), MessageNo);
    EXPECT_EQ(pressed, "     No    |77 20 20 20 2E");
    // The press pause is the last delay recorded, so nothing waits after the box closes.
    EXPECT_EQ(Clock.Delays.back(), 100u);
}

// The text is 26 characters with a blank on each side, giving 28 inner columns and a frame exactly
// on columns 26..55. " ERROR " is placed after 10 frame cells with 11 after it, the odd cell going
// to the right. Tab and Left leave the single OK button selected. Row 12 is all 'x' afterwards,
// and Esc gives MessageNone.
TEST_F(DialogsTest, ErrorBoxWithOneButton) {
    Pattern();
    CaptureAtFirstRead(10, 14, 26, 55);
    std::string pressed;
    Clock.OnDelay = [&] {
        if (Clock.Delays.back() == 100) pressed = Attrs(14, 41, 42);
    };
    Push({KeyTab, KeyLeft, KeyEnter});
    const char* text = " There is no HDD present! ";
    // The layout figures below depend on this exact length.
    ASSERT_EQ(std::string(text).size(), 26u);
    EXPECT_EQ(Ui.MessageBox(text, 1, 4, 15, 2, 14, 1, 0, 2, 0, 14, 14, "ERROR", 0), MessageOk);
    ASSERT_EQ(Seen.size(), 5u);
    EXPECT_EQ(Seen[0], "╔" + Repeat("═", 10) + " ERROR " + Repeat("═", 11) + "╗");
    EXPECT_EQ(Seen[2], "║  There is no HDD present!  ║");
    EXPECT_EQ(Seen[4], "║" + std::string(13, ' ') + "OK   ▄" + std::string(9, ' ') + "║");
    EXPECT_EQ(pressed, "20 20");  // pressed, the OK label is in the button colour
    EXPECT_EQ(Row(12), std::string(80, 'x'));

    Push({KeyEsc});
    EXPECT_EQ(Ui.MessageBox(text, 1, 4, 15, 2, 14, 1, 0, 2, 0, 14, 14, "ERROR", 0), MessageNone);
}

// Columns 9..74 hold the 64-column frame with an untouched 'x' on each side, and rows 6 and 16
// show that no shadow is drawn. The first text row holds 61 characters and the second 60 then a
// blank. The last 9 characters are padded with 52 blanks, so every text row fills the 62 inner
// columns.
TEST_F(DialogsTest, LongTextWrapsAfterSixtyOneCharacters) {
    std::string text;
    for (int i = 0; i < 130; ++i) text += static_cast<char>('A' + i % 26);
    Pattern();
    CaptureAtFirstRead(6, 16, 9, 74);
    Push({KeyEnter});
    EXPECT_EQ(Ui.MessageBox(text.c_str(), 0, 1, 15, 1, 15, 0, 0, 2, 0, 14, 14, nullptr, 0), MessageOk);
    ASSERT_EQ(Seen.size(), 11u);
    EXPECT_EQ(Seen[0], std::string(66, 'x'));
    EXPECT_EQ(Seen[1], "x┌" + Repeat("─", 62) + "┐x");
    EXPECT_EQ(Seen[3], "x│ " + text.substr(0, 61) + "│x");
    EXPECT_EQ(Seen[4], "x│ " + text.substr(61, 60) + " │x");
    EXPECT_EQ(Seen[5], "x│ " + text.substr(121) + std::string(52, ' ') + "│x");
    EXPECT_EQ(Seen[7], "x│" + std::string(29, ' ') + "OK   ▄" + std::string(27, ' ') + "│x");
    EXPECT_EQ(Seen[9], "x└" + Repeat("─", 62) + "┘x");
    EXPECT_EQ(Seen[10], std::string(66, 'x'));
}

// Sets 1 and 4 give a frame on columns 27..54 and sets 3 and 5 a wider one on 22..59. Set 1
// returns Ok, Cancel or MessageEscape on Esc. Set 4 gives Retry or Cancel. In set 3 a third Tab
// wraps back to Yes. Set 5 steps Abort, Retry, Ignore, and Esc gives MessageNone. Only one case
// checks the button row.
TEST_F(DialogsTest, ButtonSetsLayoutsAndResults) {
    struct Case {
        const char* Text;
        uint8_t Set;
        std::vector<platform::KeyEvent> Keys;
        uint8_t Result;
        int BoxLeft, BoxRight;
        std::string ButtonRow;  // columns 22..59 of row 14
    };
    const std::string b = " ", shadow = "▄";
    const Case cases[] = {
        {"Save?", 1, {KeyEsc}, MessageEscape, 27, 54, ""},
        {"Save?", 1, {KeyRight, KeyEnter}, MessageCancel, 27, 54, ""},
        {"Save?", 1, {KeyEnter}, MessageOk, 27, 54, ""},
        {"Disk changed.", 4, {KeyEnter}, MessageRetry, 27, 54, ""},
        {"Disk changed.", 4, {KeyTab, KeyEnter}, MessageCancel, 27, 54, ""},
        {"Keep going?",
         3,
         {KeyTab, KeyTab, KeyEnter},
         MessageCancel,
         22,
         59,
         "║" + std::string(5, ' ') + "Yes   " + shadow + "  " + "   No   " + shadow + "  " + " Cancel " +
             shadow + "  ║"},
        {"Keep going?", 3, {KeyLeft, KeyRight, KeyEnter}, MessageYes, 22, 59, ""},
        {"Keep going?", 3, {KeyTab, KeyTab, KeyTab, KeyEnter}, MessageYes, 22, 59, ""},
        {"Drive fault.", 5, {KeyEnter}, MessageAbort, 22, 59, ""},
        {"Drive fault.", 5, {KeyTab, KeyEnter}, MessageRetry, 22, 59, ""},
        {"Drive fault.", 5, {KeyTab, KeyTab, KeyEnter}, MessageIgnore, 22, 59, ""},
        {"Drive fault.", 5, {KeyEsc}, MessageNone, 22, 59, ""},
    };
    for (const Case& c : cases) {
        Pattern();
        const auto before = Screen().Cells;
        std::string top, buttons;
        // Captures by reference; the top guard keeps only the first read of each case.
        Keys.OnRead = [&] {
            if (!top.empty()) return;
            top = Row(10);
            buttons = Span(14, 22, 59);
        };
        Keys.Queue.assign(c.Keys.begin(), c.Keys.end());
        EXPECT_EQ(Ui.MessageBox(c.Text, 0, 7, 0, 2, 0, 0, c.Set, 2, 0, 14, 0, nullptr, 0), c.Result)
            << c.Text;
        // find returns a byte offset, which equals BoxLeft - 1 only because every cell before the
        // frame is the one-byte 'x'.
        EXPECT_EQ(top.find("╔"), static_cast<size_t>(c.BoxLeft - 1));
        EXPECT_EQ(top, std::string(c.BoxLeft - 1, 'x') + "╔" + Repeat("═", c.BoxRight - c.BoxLeft - 1) + "╗" +
                           std::string(80 - c.BoxRight, 'x'))
            << c.Text;
        if (!c.ButtonRow.empty()) {
            EXPECT_EQ(buttons, c.ButtonRow);
        }
        EXPECT_TRUE(Screen().Cells == before);
        EXPECT_TRUE(Keys.Queue.empty());
    }
}

// Set 6 is not among the sets above. The call returns MessageNone without reading a key, and the
// text stays on row 12, columns 40..42, after it returns.
TEST_F(DialogsTest, UndefinedButtonSetLeavesTheBoxAndReadsNoKey) {
    Pattern();
    EXPECT_EQ(Ui.MessageBox("Odd", 0, 7, 0, 2, 0, 0, 6, 2, 0, 14, 0, nullptr, 0), MessageNone);
    EXPECT_EQ(Keys.Reads, 0);
    EXPECT_EQ(Span(12, 40, 42), "Odd");
}

// Text far longer than the screen keeps the frame on rows 1..15 and row 25 untouched. Row 11 shows
// 58 characters then blanks, so the text is cut rather than pushed off the screen.
TEST_F(DialogsTest, VeryLongTextKeepsTheBoxOnTheScreen) {
    const std::string text(1000, 'T');
    Pattern();
    Push({KeyEsc});
    std::string top, bottom, lastText, row25;
    // No guard, so each read overwrites the values and they reflect the last read.
    Keys.OnRead = [&] {
        top = Span(1, 10, 73);
        lastText = Span(11, 11, 73);
        bottom = Span(15, 10, 10);
        row25 = Row(25);
    };
    EXPECT_EQ(Ui.MessageBox(text.c_str(), 0, 7, 0, 1, 0, 0, 0, 2, 0, 14, 0, nullptr, 0), MessageNone);
    EXPECT_EQ(top, "┌" + Repeat("─", 62) + "┐");
    EXPECT_EQ(lastText, " " + std::string(58, 'T') + "   │");
    EXPECT_EQ(bottom, "└");
    EXPECT_EQ(row25, std::string(80, 'x'));
}

class ListBoxTest : public DialogsTest {
protected:
    std::vector<std::string> Viewports;  // the box's inner rows at every key read

    // Queues keys and, at each read, records columns 5..12 of every shown row from row 10, marking
    // a row whose column 5 has the 70h highlight. It returns ListBox's result unchanged.
    int16_t Run(const std::vector<const char*>& lines, std::vector<uint16_t> groups, int visible,
                std::initializer_list<platform::KeyEvent> keys, uint8_t functionKeys = 0) {
        Keys.Queue.assign(keys.begin(), keys.end());
        // One separator row per group boundary: 6 lines in 2 groups with visible 4 gives min(4, 6
        // + 2 - 1) = 4 rows.
        const int rows = std::min<int>(visible, lines.size() + groups.size() - 1);
        Keys.OnRead = [=, this] {
            std::string view;
            for (int i = 0; i < rows; ++i) {
                // Mark the highlighted row with '>'.
                view += (At(5, 10 + i).Attr == 0x70 ? ">" : " ") + Span(10 + i, 5, 12) + "|";
            }
            Viewports.push_back(view);
        };
        return Ui.ListBox(4, 9, 0, 0, 3, 0, 3, 0, "LIST", 1, lines.data(), lines.size(), visible,
                          groups.size(), groups.data(), 7, 0, functionKeys);
    }
};

TEST_F(ListBoxTest, OneGroupWrapsAroundAtBothEnds) {
    const std::vector<const char*> lines = {"drive 0", "drive 1", "drive 2", "drive 3"};
    EXPECT_EQ(Run(lines, {4}, 4, {KeyDown, KeyDown, KeyDown, KeyDown, KeyUp, KeyEnter}), 3);
    auto mark = [&](int selected) {
        std::string view = "";
        for (int i = 0; i < 4; ++i)
            view += std::string(i == selected ? ">" : " ") + "drive " + char('0' + i) + " |";
        return view;
    };
    EXPECT_EQ(Viewports, (std::vector<std::string>{mark(0), mark(1), mark(2), mark(3), mark(0), mark(3)}));
}

TEST_F(ListBoxTest, GroupsWithASeparatorAndScrolling) {
    const std::vector<const char*> lines = {"line 0", "line 1", "line 2", "line 3", "line 4", "line 5"};
    EXPECT_EQ(Run(lines, {3, 3}, 4,
                  {KeyDown, KeyDown, KeyDown, KeyUp, KeyUp, KeyPageDown, KeyPageUp, KeyUp, KeyEsc}),
              -1);
    const std::string sep = " ------  |";  // six dashes, then the box edge and beyond
    auto line = [](int i, bool selected) {
        return std::string(selected ? ">" : " ") + "line " + char('0' + i) + "  |";
    };
    const std::vector<std::string> expected = {
        line(0, true) + line(1, false) + line(2, false) + sep,
        line(0, false) + line(1, true) + line(2, false) + sep,
        line(0, false) + line(1, false) + line(2, true) + sep,
        line(1, false) + line(2, false) + sep + line(3, true),  // scrolled past the separator
        line(1, false) + line(2, true) + sep + line(3, false),
        line(1, true) + line(2, false) + sep + line(3, false),
        sep + line(3, false) + line(4, false) + line(5, true),  // Page Down
        line(0, true) + line(1, false) + line(2, false) + sep,  // Page Up
        sep + line(3, false) + line(4, false) + line(5, true),  // Up from the first line
    };
    EXPECT_EQ(Viewports, expected);
}

// Pattern is not called first, so cells outside the box read as blanks. Down then Enter returns
// index 1. The bar row shows 3Fh frame cells around 12 highlighted 70h cells, then the 07h shadow
// at column 48. The cursor type is 0 afterwards.
TEST_F(ListBoxTest, BoxSizeTextColumnAndBar) {
    const std::vector<const char*> lines = {"ab", "abcde"};
    uint16_t group = 2;
    Push({KeyDown, KeyEnter});
    std::string firstRow, barRow;
    Keys.OnRead = [&] {
        if (!firstRow.empty()) return;
        firstRow = Span(9, 33, 48);
        barRow = Attrs(10, 34, 48);
    };
    // Header longer than the lines: width header + 4 (even length), lines centred on the screen.
    EXPECT_EQ(Ui.ListBox(34, 9, 1, 1, 3, 0, 15, 0, "HEADERTEXT", 14, lines.data(), 2, 4, 1, &group, 7, 0, 0),
              1);
    // The title's leading blank falls on the corner, as the centring rule places it.
    EXPECT_EQ(firstRow, "  HEADERTEXT ─┐ ");
    EXPECT_EQ(Span(10, 34, 47), "│    ab      │");
    EXPECT_EQ(Span(11, 34, 47), "│    abcde   │");
    EXPECT_EQ(barRow, "3F 70 70 70 70 70 70 70 70 70 70 70 70 3F 07");
    EXPECT_EQ(Screen().CursorType, 0);

    // An odd header length gives one column more; lines no longer than the header start at x + 1.
    Pattern();
    Push({KeyEnter});
    EXPECT_EQ(Ui.ListBox(34, 9, 0, 1, 3, 0, 15, 0, "HEADERTEX", 14, lines.data(), 2, 4, 1, &group, 7, 0, 0),
              0);
    EXPECT_EQ(Span(9, 33, 48), "x┌ HEADERTEX ─┐x");
    EXPECT_EQ(Span(10, 34, 48), "│    ab      │x");  // width 9 + 5 = 14
    Pattern();
    Push({KeyEnter});
    EXPECT_EQ(Ui.ListBox(4, 9, 0, 1, 3, 0, 15, 0, "HEAD", 14, lines.data(), 2, 4, 1, &group, 7, 0, 0), 0);
    EXPECT_EQ(Span(9, 3, 11), "x HEAD ┐x");
    EXPECT_EQ(Span(10, 3, 11), "x│ab   │x");
}

TEST_F(ListBoxTest, FunctionKeysWhenEnabled) {
    const std::vector<const char*> lines = {"a", "b", "c"};
    EXPECT_EQ(Run(lines, {3}, 3, {KeyDown, KeyF1}, 1), 101);
    EXPECT_EQ(Run(lines, {3}, 3, {KeyF2}, 1), 110);
    EXPECT_EQ(Run(lines, {3}, 3, {KeyUp, KeyF4}, 1), 122);
    EXPECT_EQ(Run(lines, {3}, 3, {KeyF1, KeyF2, KeyF4, KeyF10, KeyTab, KeyDown, KeyEnter}, 0), 1);
}

// A 79-character line makes ListBox return 0 before it draws or reads anything.
TEST_F(ListBoxTest, OverlongLineReturnsZeroWithoutDrawing) {
    const std::string longLine(79, 'L');
    const std::vector<const char*> lines = {"short", longLine.c_str()};
    Pattern();
    const auto before = Screen().Cells;
    EXPECT_EQ(Run(lines, {2}, 2, {}), 0);
    EXPECT_TRUE(Screen().Cells == before);
    EXPECT_EQ(Keys.Reads, 0);
}

TEST_F(ListBoxTest, GroupSizesThatDoNotAddUpAreMended) {
    const std::vector<const char*> lines = {"line 0", "line 1", "line 2", "line 3"};
    // Groups {1, 1}: lines 2 and 3 join the last group; groups {2, 9, 5}: the third is dropped.
    EXPECT_EQ(Run(lines, {1, 1}, 9, {KeyPageDown, KeyEnter}), 3);
    EXPECT_EQ(Viewports.back(), " line 0  | ------  | line 1  | line 2  |>line 3  |");
    Viewports.clear();
    EXPECT_EQ(Run(lines, {2, 9, 5}, 9, {KeyUp, KeyEnter}), 3);
    EXPECT_EQ(Viewports.back(), " line 0  | line 1  | ------  | line 2  |>line 3  |         |");
}

}  // namespace
}  // namespace uitest
