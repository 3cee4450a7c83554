/*
 * Tests CDispCtl's drawing primitives on the fixture's simulated 80x25 screen: static and animated
 * boxes, buttons, the status line, both progress bars and the key helpers. Most tests paint the
 * 'x' pattern first, then check characters with Span and Row and colours with Attrs, so any cell a
 * call should leave alone shows. OpenBox is checked against DrawBox with the same geometry. Its
 * finished screen must match, and it must record a given number of clock delays.
 */
#include "ui/DispCtl.h"

#include <set>

#include "UiFixture.h"

namespace uitest {
namespace {

class DispCtlTest : public UiTest {
protected:
    CDispCtl Ui;

    // Fills the screen with 'x' in 1Fh so that every cell a drawing touches shows.
    void Pattern() {
        for (auto& cell : Screen().Cells) cell = {'x', 0x1F};
    }
    static std::string Repeat(const std::string& glyph, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += glyph;
        return text;
    }
};

// A one-row box on row 25 covers every column. Rows 1 and 24 still hold 'x', so writing the last
// cell did not scroll the screen.
TEST_F(DispCtlTest, StatusRowFillsRowTwentyFiveWithoutScrolling) {
    Pattern();
    Ui.DrawBox(1, 25, 80, 1, 7, 0, 0, 0, 0, nullptr, 0, 1, 7);
    EXPECT_EQ(Row(25), std::string(80, ' '));
    EXPECT_EQ(Attrs(25, 78, 80), "70 70 70");
    EXPECT_EQ(Row(1), std::string(80, 'x'));
    EXPECT_EQ(Row(24), std::string(80, 'x'));
}

// The frame reaches column 80 of row 25. The inner cells are filled with the shade glyph in 19h,
// and the bottom-right corner still gets its 1Eh frame colour.
TEST_F(DispCtlTest, CornerAtTheLastCellShowsWithoutScrolling) {
    Pattern();
    Ui.DrawBox(61, 21, 20, 5, 1, 1, 14, 0, 0, nullptr, 0, 0, 9);
    EXPECT_EQ(Span(21, 60, 80), "x┌" + Repeat("─", 18) + "┐");
    EXPECT_EQ(Span(23, 60, 80), "x│" + Repeat("▒", 18) + "│");
    EXPECT_EQ(Span(25, 60, 80), "x└" + Repeat("─", 18) + "┘");
    EXPECT_EQ(Attrs(23, 61, 63), "1E 19 19");
    EXPECT_EQ(At(80, 25).Attr, 0x1E);
    EXPECT_EQ(Row(1), std::string(80, 'x'));
}

// 24 frame cells, 21 title cells (19 plus a blank each side) and 24 more make the 69 inner columns
// of a 71-wide box. The title and its two blanks take 3Eh, and the frame keeps 3Fh.
TEST_F(DispCtlTest, TitleIsCentredWithABlankOnEachSide) {
    Pattern();
    Ui.DrawBox(5, 6, 71, 18, 3, 2, 15, 1, 14, "D I S C L A I M E R", 0, 1, 7);
    EXPECT_EQ(Span(6, 4, 76), "x╔" + Repeat("═", 24) + " D I S C L A I M E R " + Repeat("═", 24) + "╗x");
    EXPECT_EQ(Attrs(6, 29, 31), "3F 3E 3E");
    EXPECT_EQ(Attrs(6, 49, 51), "3E 3E 3F");
    EXPECT_EQ(Span(12, 5, 75), "║" + std::string(69, ' ') + "║");
    // Drop shadow: the row below from column 7, and two columns right from row 7, in black.
    EXPECT_EQ(Span(24, 5, 78), "xx" + std::string(71, ' ') + "x");
    EXPECT_EQ(Attrs(24, 7, 7), "07");
    EXPECT_EQ(Span(6, 76, 77), "xx");
    for (int row = 7; row <= 24; ++row) ASSERT_EQ(Span(row, 76, 78), "  x") << row;
    EXPECT_EQ(Attrs(15, 76, 77), "07 07");
}

// Edge 1 gives the right column and the bottom row 70h, except the bottom-left corner, which keeps
// 7Fh. Edge 2 does the same for the top row and the left column, except the top-right corner. The
// characters are unchanged in both.
TEST_F(DispCtlTest, EdgesTurnBlackOnTheBoxColourAndKeepTheirCharacters) {
    Ui.DrawBox(10, 5, 10, 4, 7, 1, 15, 0, 0, nullptr, 1, 1, 7);
    EXPECT_EQ(Span(8, 10, 19), "└" + Repeat("─", 8) + "┘");
    EXPECT_EQ(Attrs(8, 10, 19), "7F 70 70 70 70 70 70 70 70 70");
    EXPECT_EQ(Attrs(5, 18, 19), "7F 70");
    EXPECT_EQ(Attrs(6, 10, 11), "7F 7F");

    Ui.DrawBox(30, 5, 10, 4, 7, 1, 15, 0, 0, nullptr, 2, 1, 7);
    EXPECT_EQ(Span(5, 30, 39), "┌" + Repeat("─", 8) + "┐");
    EXPECT_EQ(Attrs(5, 30, 39), "70 70 70 70 70 70 70 70 70 7F");
    EXPECT_EQ(Attrs(8, 30, 31), "70 7F");
}

// SetCellAttr acts at the cursor, so the cursor is put back on the cell that holds Q.
TEST_F(DispCtlTest, SetCellAttrKeepsTheCharacter) {
    GotoXY(3, 3);
    PutText("Q");
    GotoXY(3, 3);
    Ui.SetCellAttr(0x4E);
    EXPECT_EQ(At(3, 3).Char, 'Q');
    EXPECT_EQ(At(3, 3).Attr, 0x4E);
}

// Geometry shared by DrawBox and OpenBox, plus the number of delays OpenBox is expected to record.
struct OpenCase {
    int X, Y, Width, Height, Style;
    const char* Title;
    int Edge, Shadow;
    size_t Steps;
};

// The step counts match ceil((width - 2) / 2): width 6 gives 2, 7 gives 3, 20 gives 9, 58 gives
// 28, 71 gives 35. The first delay is the 25 passed to OpenBox, and the cursor type is 0
// afterwards.
TEST_F(DispCtlTest, OpenBoxEndsLikeTheStaticBoxAfterItsSteps) {
    const OpenCase cases[] = {
        {5, 6, 71, 18, 2, "D I S C L A I M E R", 0, 1, 35},
        {1, 1, 6, 3, 1, nullptr, 0, 0, 2},
        {1, 1, 7, 3, 1, nullptr, 1, 0, 3},
        {12, 8, 58, 12, 2, "P A S S", 0, 1, 28},
        {61, 21, 20, 5, 2, nullptr, 2, 1, 9},
    };
    for (const OpenCase& c : cases) {
        Pattern();
        Ui.DrawBox(c.X, c.Y, c.Width, c.Height, 3, c.Style, 15, c.Shadow, 14, c.Title, c.Edge, 1, 7);
        const auto drawn = Screen().Cells;
        Pattern();
        // Only OpenBox's delays are counted.
        Clock.Delays.clear();
        Ui.OpenBox(c.X, c.Y, c.Width, c.Height, 25, 3, c.Style, 15, c.Shadow, 14, c.Title, c.Edge);
        EXPECT_TRUE(Screen().Cells == drawn) << "width " << c.Width;
        EXPECT_EQ(Clock.Delays.size(), c.Steps) << "width " << c.Width;
        EXPECT_EQ(Clock.Delays.front(), 25u);
        EXPECT_EQ(Screen().CursorType, 0);
    }
}

// At each delay the frame is two columns wider around the centre, columns 2..5, then 1..6. The
// last step adds only the odd seventh column on the right. The side walls on row 2 appear in the
// finished box.
TEST_F(DispCtlTest, OpenBoxGrowsFromTheCentreOutwards) {
    std::vector<std::string> top, bottom;
    Clock.OnDelay = [&] {
        top.push_back(Span(1, 1, 7));
        bottom.push_back(Span(3, 1, 7));
    };
    Pattern();
    Ui.OpenBox(1, 1, 7, 3, 10, 1, 1, 15, 0, 0, nullptr, 0);
    EXPECT_EQ(top, (std::vector<std::string>{"x┌──┐xx", "┌────┐x", "┌─────┐"}));
    EXPECT_EQ(bottom, (std::vector<std::string>{"x└──┘xx", "└────┘x", "└─────┘"}));
    EXPECT_EQ(Span(2, 1, 8), "│     │x");
}

// The interior covers all 20 x 6 cells with blanks in 3Fh, and the cells just outside stay 'x'.
TEST_F(DispCtlTest, OpenBoxWithoutFrameLinesDrawsOnlyBlanks) {
    Pattern();
    Ui.OpenBox(10, 5, 20, 6, 0, 3, 0, 15, 0, 0, nullptr, 0);
    for (int row = 5; row <= 10; ++row) {
        ASSERT_EQ(Span(row, 9, 30), "x" + std::string(20, ' ') + "x") << row;
        ASSERT_EQ(At(20, row).Attr, 0x3F);
    }
}

// Width 3 and height 1 still give a 5-column frame on rows 10..11. A six-letter title widens the
// frame to fit it between blanks and lowers the bottom to row 12.
TEST_F(DispCtlTest, OpenBoxMinimumSizes) {
    Pattern();
    Ui.OpenBox(10, 10, 3, 1, 0, 1, 1, 15, 0, 0, nullptr, 0);
    EXPECT_EQ(Span(10, 10, 15), "┌───┐x");
    EXPECT_EQ(Span(11, 10, 15), "└───┘x");
    EXPECT_EQ(Span(12, 10, 10), "x");

    Pattern();
    Ui.OpenBox(10, 10, 3, 1, 0, 1, 1, 15, 0, 14, "ABCDEF", 0);
    EXPECT_EQ(Span(10, 10, 22), "┌ ABCDEF ──┐x");
    EXPECT_EQ(Span(12, 10, 22), "└──────────┘x");
    EXPECT_EQ(Span(13, 10, 10), "x");
}

// A box that would run past column 80 and row 25 is shifted to columns 71..80 and rows 21..25, and
// row 1 is untouched.
TEST_F(DispCtlTest, OpenBoxPastTheScreenEdgeMovesInside) {
    Pattern();
    Ui.OpenBox(75, 23, 10, 5, 0, 1, 1, 15, 0, 0, nullptr, 0);
    EXPECT_EQ(Span(21, 70, 80), "x┌────────┐");
    EXPECT_EQ(Span(25, 70, 80), "x└────────┘");
    EXPECT_EQ(Row(1), std::string(80, 'x'));
}

// Unpressed: the face spans columns 31..38 in 20h with the label at 34 in 2Eh. A shadow glyph in
// 70h sits at 39, and row 15 carries a 07h shadow from column 32. Pressed: the face moves one
// column right, the shadow cells take the 77h background, and one 100 delay is recorded. With a
// last argument of 0, the label takes the face colour.
TEST_F(DispCtlTest, ButtonAndItsPressedForm) {
    SetTextAttr(0x77);
    ClearScreen();
    Ui.DrawButton(31, 14, 2, 0, 7, 14, 34, "OK", 1, 1);
    EXPECT_EQ(Span(14, 30, 40), "    OK   ▄ ");
    EXPECT_EQ(Attrs(14, 30, 40), "77 20 20 20 2E 2E 20 20 20 70 77");
    EXPECT_EQ(Span(15, 31, 40), " ▄▄▄▄▄▄▄▄ ");
    EXPECT_EQ(Attrs(15, 31, 33), "77 07 07");

    Ui.PressButton(31, 14, 2, 0, 7, 14, 34, "OK", 1, 100);
    EXPECT_EQ(Span(14, 31, 40), "    OK    ");
    EXPECT_EQ(Attrs(14, 30, 40), "77 77 20 20 20 2E 2E 20 20 20 77");
    EXPECT_EQ(Span(15, 31, 40), std::string(10, ' '));
    EXPECT_EQ(Attrs(15, 31, 40), "77 77 77 77 77 77 77 77 77 77");
    EXPECT_EQ(Clock.Delays, std::vector<uint32_t>{100});

    Ui.DrawButton(42, 14, 2, 0, 7, 14, 45, "No", 1, 0);
    EXPECT_EQ(Attrs(14, 45, 46), "20 20");
}

// Text starts after one leading blank and is padded to 80 columns in 70h. 100 characters are cut
// to 78 between two blanks. A second argument of 4 turns the text to 74h while the final blank
// keeps 70h.
TEST_F(DispCtlTest, StatusLineText) {
    Pattern();
    Ui.DrawStatusLine("Press Space key to continue, ESC to quit...", 0, 7);
    EXPECT_EQ(Row(25), " Press Space key to continue, ESC to quit..." + std::string(36, ' '));
    EXPECT_EQ(Attrs(25, 1, 2), "70 70");
    EXPECT_EQ(Row(1), std::string(80, 'x'));

    const std::string longText(100, 'L');
    Ui.DrawStatusLine(longText.c_str(), 4, 7);
    EXPECT_EQ(Row(25), " " + std::string(78, 'L') + " ");
    EXPECT_EQ(Attrs(25, 79, 80), "74 70");
    EXPECT_EQ(Row(1), std::string(80, 'x'));
}

// Cell i sits at column 15 + i for i = 0..50. A filled cell becomes a blank in 99h, even over a
// divider like column 25. Indexes 51 and -1 change nothing, leaving columns 64 and 66 as they
// were.
TEST_F(DispCtlTest, TestProgressBar) {
    Ui.DrawProgressBar(ProgressTest, ProgressRowQuick);
    const std::string nine = Repeat("▒", 9);
    EXPECT_EQ(Span(19, 14, 66),
              " " + Repeat("▒", 10) + "│" + nine + "│" + nine + "│" + nine + "│" + Repeat("▒", 10) + " ");
    EXPECT_EQ(Span(20, 15, 68), "0%        20%       40%       60%       80%       100%");
    EXPECT_EQ(Attrs(19, 24, 26), "2F 2E 2F");
    EXPECT_EQ(Attrs(20, 15, 16), "2E 2E");

    for (int cell : {0, 10, 50, 51, -1}) Ui.ProgressCell(ProgressTest, 19, cell);
    EXPECT_EQ(Span(19, 14, 16), "  ▒");
    EXPECT_EQ(Attrs(19, 15, 15), "99");
    EXPECT_EQ(Span(19, 25, 25), " ");
    EXPECT_EQ(Attrs(19, 64, 66), "2F 99 07");
}

// Cell i sits at column 20 + i for i = 0..39. Filling cell 39 turns column 59 into a blank in 22h
// and leaves column 58 shaded.
TEST_F(DispCtlTest, RestorationProgressBar) {
    Ui.DrawProgressBar(ProgressRestore, ProgressRowRestore);
    EXPECT_EQ(Span(14, 17, 64), "0% " + Repeat("▒", 40) + " 100%");
    EXPECT_EQ(Attrs(14, 17, 20), "70 70 07 72");
    Ui.ProgressCell(ProgressRestore, 14, 39);
    EXPECT_EQ(Span(14, 58, 60), "▒  ");
    EXPECT_EQ(Attrs(14, 58, 59), "72 22");
}

// KeyWaiting reports a pending key without consuming it. ReadKeyChar returns 0 for F10, a key with
// no character.
TEST_F(DispCtlTest, KeyWaitingAndReadKeyChar) {
    EXPECT_EQ(Ui.KeyWaiting(), 0);
    Push({KeyF10, KeyEnter});
    EXPECT_EQ(Ui.KeyWaiting(), 1);
    EXPECT_EQ(Ui.ReadKeyChar(), 0);
    EXPECT_EQ(Ui.ReadKeyChar(), KeyCharEnter);
    EXPECT_EQ(Ui.KeyWaiting(), 0);
}

}  // namespace
}  // namespace uitest
