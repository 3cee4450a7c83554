#include "platform/host/ScreenFile.h"

#include <gtest/gtest.h>

TEST(ScreenFile, RowsAsUtf8WithoutTrailingBlanks) {
    platform::TextScreen screen;
    screen.At(1, 1) = {0xC9, 0x1F};  // box corner
    screen.At(2, 1) = {'A', 0x1F};
    screen.At(80, 25) = {0xB1, 0x79};  // shade, last cell
    const std::string text = host::ScreenUtf8(screen);
    std::string expected = "\u2554A\n";
    for (int row = 2; row <= 24; ++row) expected += "\n";
    expected += std::string(79, ' ') + "\u2592\n";
    EXPECT_EQ(text, expected);
}
