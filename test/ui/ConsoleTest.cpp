/*
 * Drives the console layer through UiTest on an 80 by 25 screen with 1-based column and row. The
 * tests cover text output with wrapping, scrolling and control bytes, cursor moves and refused
 * positions, and rectangle save and restore with their byte layout. They also cover clearing,
 * printf-style formatting, cursor types, the keyboard calls, delays reaching the clock, and the
 * screen generation counter.
 */
#include <cstring>

#include "UiFixture.h"

namespace uitest {
namespace {

using ConsoleTest = UiTest;

// From 78,3, four characters: a, b and c fill columns 78 to 80, and d wraps to column 1 of row 4
// with the same attribute, leaving the cursor at 2,4.
TEST_F(ConsoleTest, TextAdvancesAndWrapsToTheNextRow) {
    SetTextAttr(0x1F);
    GotoXY(78, 3);
    PutText("abcd");
    EXPECT_EQ(Span(3, 78, 80), "abc");
    EXPECT_EQ(At(1, 4).Char, 'd');
    EXPECT_EQ(At(1, 4).Attr, 0x1F);
    EXPECT_EQ(WhereX(), 2);
    EXPECT_EQ(WhereY(), 4);
}

// Writing into 80,25 pushes the screen up one row, so row 25's text is found on row 24 and 'top'
// leaves the screen.
TEST_F(ConsoleTest, TextEndingAtTheLastCellScrollsButPokeCellDoesNot) {
    GotoXY(1, 1);
    PutText("top");
    GotoXY(1, 25);
    PutText("bottom");
    SetTextAttr(0x4E);
    GotoXY(79, 25);
    PutText("XY");
    // Everything moved up one row; the new row 25 is blank in the current attribute.
    EXPECT_EQ(Span(24, 1, 6), "bottom");
    EXPECT_EQ(Span(24, 79, 80), "XY");
    EXPECT_EQ(Span(1, 1, 3), "   ");
    EXPECT_EQ(Row(25), std::string(80, ' '));
    EXPECT_EQ(At(40, 25).Attr, 0x4E);
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 25);

    // ClearScreen homes the cursor, so 'top' lands at 1,1 and leaves the cursor at 4,1; PokeCell
    // writes the last cell without scrolling.
    ClearScreen();
    PutText("top");
    PokeCell(80, 25, 'Z', 0x70);
    EXPECT_EQ(Span(1, 1, 3), "top");
    EXPECT_EQ(At(80, 25).Char, 'Z');
    EXPECT_EQ(At(80, 25).Attr, 0x70);
    EXPECT_EQ(WhereX(), 4);  // the cursor does not move either
}

TEST_F(ConsoleTest, PositionsOutsideTheScreenAreIgnored) {
    // Each position lies past one edge: column 81, row 26, column 0, row 0, or both negative. The
    // cursor stays at 10,12, and output goes there.
    const int outside[][2] = {{81, 1}, {1, 26}, {0, 5}, {5, 0}, {-3, -3}};
    for (const auto& position : outside) {
        GotoXY(10, 12);
        GotoXY(position[0], position[1]);
        EXPECT_EQ(WhereX(), 10);
        EXPECT_EQ(WhereY(), 12);
        PutText("x");
        EXPECT_EQ(At(10, 12).Char, 'x');
        PokeCell(position[0], position[1], 'P', 0x12);  // no effect, no crash
    }
    // 80,25 is the last valid position and is accepted.
    GotoXY(80, 25);
    EXPECT_EQ(WhereX(), 80);
    EXPECT_EQ(WhereY(), 25);
}

TEST_F(ConsoleTest, SaveAndRestoreGiveBackTheExactScreen) {
    // 2000 cells is the full 80 by 25 screen, filled with varying characters and attributes so
    // that any misplaced cell shows.
    for (int i = 0; i < 2000; ++i)
        Screen().Cells[i] = {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13)};
    const auto before = Screen().Cells;
    std::vector<uint8_t> buffer(ScreenSaveBytes);
    SaveRect(1, 1, 80, 25, buffer.data());
    SetTextAttr(0x4F);
    ClearScreen();
    PutText("drawn over");
    RestoreRect(1, 1, 80, 25, buffer.data());
    EXPECT_TRUE(Screen().Cells == before);
    // ScreenSaveBytes allows two bytes per cell: 2000 cells give 4000.
    EXPECT_EQ(buffer.size(), 4000u);
}

TEST_F(ConsoleTest, RectangleBytesAreCharacterThenAttributeRowByRow) {
    PokeCell(5, 2, 'a', 0x11);
    PokeCell(6, 2, 'b', 0x22);
    PokeCell(5, 3, 'c', 0x33);
    PokeCell(6, 3, 'd', 0x44);
    uint8_t buffer[8] = {};
    SaveRect(5, 2, 6, 3, buffer);
    // Row 2's two cells, then row 3's, each as character then attribute.
    const uint8_t expected[8] = {'a', 0x11, 'b', 0x22, 'c', 0x33, 'd', 0x44};
    EXPECT_EQ(std::memcmp(buffer, expected, 8), 0);

    const uint8_t other[8] = {'w', 0x55, 'x', 0x66, 'y', 0x77, 'z', 0x88};
    // Bytes saved from one place can be restored at another place of the same size.
    RestoreRect(70, 24, 71, 25, other);
    EXPECT_EQ(Span(24, 70, 71), "wx");
    EXPECT_EQ(Span(25, 70, 71), "yz");
    EXPECT_EQ(At(71, 25).Attr, 0x88);
}

TEST_F(ConsoleTest, RectanglesOutsideTheScreenAreRefused) {
    uint8_t buffer[16];
    std::memset(buffer, 0xEE, sizeof buffer);
    const auto before = Screen().Cells;
    // Past column 80, past row 25, column 0, right edge before left, bottom above top: none of
    // these may fill the buffer or write the screen.
    const int rects[][4] = {{79, 1, 81, 1}, {1, 25, 1, 26}, {0, 1, 1, 1}, {5, 5, 4, 5}, {5, 5, 5, 4}};
    for (const auto& r : rects) {
        SaveRect(r[0], r[1], r[2], r[3], buffer);
        RestoreRect(r[0], r[1], r[2], r[3], buffer);
    }
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_TRUE(Screen().Cells == before);
}

TEST_F(ConsoleTest, ClearScreenUsesTheCurrentAttributeAndHomesTheCursor) {
    GotoXY(30, 10);
    SetTextAttr(0x77);
    ClearScreen();
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 1);
    // Every cell becomes a blank in the current attribute, and the attribute stays set.
    for (const auto& cell : Screen().Cells) ASSERT_EQ(cell, (platform::Cell{' ', 0x77}));
    EXPECT_EQ(TextAttr(), 0x77);
}

TEST_F(ConsoleTest, PrintFFormatsAsPrintfDoes) {
    // Blanks row 5, prints at its start and returns the row without trailing blanks; the 80 blanks
    // wrap the cursor to row 6, hence the second GotoXY.
    auto print = [&](auto... args) {
        GotoXY(1, 5);
        PutText(std::string(80, ' ').c_str());
        GotoXY(1, 5);
        PrintF(args...);
        std::string row = Row(5);
        return row.substr(0, row.find_last_not_of(' ') + 1);
    };
    // Row gives byte 0xB1 back as the shade glyph.
    EXPECT_EQ(print("%c%c", 'A', 0xB1), "A▒");
    EXPECT_EQ(print("%d HDD(s)", 2), "2 HDD(s)");
    EXPECT_EQ(print("Error Code  : %X%c%c", 0x1A3, 'D', '2'), "Error Code  : 1A3D2");
    EXPECT_EQ(print("%02d:%02d", 7, 5), "07:05");
    EXPECT_EQ(print("%.20s|", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"), "ABCDEFGHIJKLMNOPQRST|");
    EXPECT_EQ(print("%12s|", "ab"), "          ab|");
    EXPECT_EQ(print("%.8s|", "FIRMWARE1"), "FIRMWARE|");
    EXPECT_EQ(print("%s Version %d.%02d", "Tool", 6, 11), "Tool Version 6.11");
}

TEST_F(ConsoleTest, ControlBytesAndGlyphs) {
    GotoXY(10, 3);
    // a goes to column 10 and b to 11; the backspace returns to 11, and c overwrites b. The
    // carriage return sends d to column 1, the newline starts row 4 at column 1, and the arrows
    // print as glyphs. The bell writes nothing, leaving the cursor at 3,4.
    PutText("ab\bc\rd\n\x18\x19\a");
    EXPECT_EQ(At(1, 3).Char, 'd');
    EXPECT_EQ(At(10, 3).Char, 'a');
    EXPECT_EQ(At(11, 3).Char, 'c');
    EXPECT_EQ(At(1, 4).Char, 0x18);  // arrows are glyphs
    EXPECT_EQ(At(2, 4).Char, 0x19);
    EXPECT_EQ(WhereX(), 3);
    EXPECT_EQ(WhereY(), 4);
}

TEST_F(ConsoleTest, CursorTypes) {
    for (int type : {0, 1, 2}) {
        SetCursorType(type);
        EXPECT_EQ(Screen().CursorType, type);
    }
    // A type above 2 is stored as 2, as 7 shows.
    SetCursorType(7);
    EXPECT_EQ(Screen().CursorType, 2);
}

TEST_F(ConsoleTest, KeyboardFunctions) {
    // BiosKey(1) peeks and gives 0 on an empty queue; BiosKey(0) removes the key.
    EXPECT_EQ(BiosKey(1), 0);
    Push({KeyF10, KeyA, KeyEnter});
    EXPECT_EQ(BiosKey(1), KeyF10);
    EXPECT_EQ(BiosKey(1), KeyF10);  // peeking does not remove
    EXPECT_EQ(BiosKey(0), KeyF10);
    EXPECT_EQ(KeyScanOf(KeyF10), KeyScanF10);
    EXPECT_EQ(GetCh(), 'a');
    Push({KeyUp});
    EXPECT_EQ(GetCh(), 0x0D);
    EXPECT_EQ(GetCh(), 0);  // a cursor key has no character, and is consumed whole
    EXPECT_EQ(BiosKey(1), 0);
    // Reads counts removals only: BiosKey(0) and three GetCh calls make 4, and the peeks are not
    // counted.
    EXPECT_EQ(Keys.Reads, 4);
}

// DelayMs hands its milliseconds to the clock in one call and presents the screen.
TEST_F(ConsoleTest, DelayGoesToTheClockAndShowsTheScreen) {
    const int presents = Video.Presents;
    DelayMs(25);
    ASSERT_EQ(Clock.Delays.size(), 1u);
    EXPECT_EQ(Clock.Delays[0], 25u);
    EXPECT_GT(Video.Presents, presents);
}

// Both kinds of write, text and a poked cell, raise Generation.
TEST_F(ConsoleTest, WritesMoveTheScreenGeneration) {
    const uint64_t start = Screen().Generation;
    PutText("a");
    const uint64_t afterText = Screen().Generation;
    PokeCell(1, 1, 'b', 7);
    EXPECT_GT(afterText, start);
    EXPECT_GT(Screen().Generation, afterText);
}

}  // namespace
}  // namespace uitest
