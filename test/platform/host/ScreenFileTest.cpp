/*
 * Checks the two dump forms of a TextScreen. ScreenUtf8 gives one UTF-8 line per row in code page
 * 437 glyphs with trailing blanks cut. ScreenVga gives 4000 bytes, a character byte then an
 * attribute byte for each cell, row by row. NamesVga picks the VGA form by a ".vga" ending in any
 * case.
 */
#include "platform/host/ScreenFile.h"

#include <gtest/gtest.h>

TEST(ScreenFile, RowsAsUtf8WithoutTrailingBlanks) {
    platform::TextScreen screen;
    screen.At(1, 1) = {0xC9, 0x1F};  // box corner
    screen.At(2, 1) = {'A', 0x1F};
    screen.At(80, 25) = {0xB1, 0x79};  // shade, last cell
    const std::string text = host::ScreenUtf8(screen);
    std::string expected = "\u2554A\n";
    // Rows 2 to 24 hold only untouched blank cells, so once trailing blanks are cut each is an
    // empty line.
    for (int row = 2; row <= 24; ++row) expected += "\n";
    // Only trailing blanks go, so the 79 blanks before the last cell's glyph stay.
    expected += std::string(79, ' ') + "\u2592\n";
    EXPECT_EQ(text, expected);
}

TEST(ScreenFile, TextMemoryHoldsCharacterThenAttributeRowByRow) {
    platform::TextScreen screen;
    screen.At(1, 1) = {0xB1, 0x79};
    screen.At(2, 1) = {0xDA, 0x1E};
    screen.At(1, 2) = {'Z', 0x9F};     // blinking
    screen.At(80, 25) = {0xC4, 0x74};  // last cell
    const std::string memory = host::ScreenVga(screen);
    ASSERT_EQ(memory.size(), 4000u);
    // The third cell was never set and reads as a blank with attribute 07.
    EXPECT_EQ(memory.substr(0, 6), std::string("\xB1\x79\xDA\x1E\x20\x07"));
    // Each row is 80 cells of 2 bytes, so row 2 starts at offset 160.
    EXPECT_EQ(memory.substr(160, 2), std::string("Z\x9F"));
    // The last cell is number 1999 counting from 0, so it starts at offset 1999 × 2 = 3998.
    EXPECT_EQ(memory.substr(3998, 2), std::string("\xC4\x74"));
}

TEST(ScreenFile, TheFormFollowsTheNameInAnyCase) {
    for (const char* name : {"a.vga", "A.VGA", "screen.Vga"}) EXPECT_TRUE(host::NamesVga(name)) << name;
    for (const char* name : {"vga", "a.svg", "a.vga.txt", ""}) EXPECT_FALSE(host::NamesVga(name)) << name;
}
