#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <string>

#include "TypingFixture.h"
#include "app/Title.h"
#include "app/Zelk.h"

namespace {

using namespace uitest;

// Where ShowDisclaimer writes its red words: the text must hold the same words there.
struct Overprint {
    int Column, Row, Page;
    const char* Word;
};
constexpr Overprint Overprints[] = {
    {8, 8, 1, ToolTitle},
    {8, 12, 1, ToolTitle},
    {45, 10, 1, "Talvero ATA Hard"},
    {8, 11, 1, "Disk Drives"},
    {8, 7, 2, ToolTitle},
    {65, 12, 2, "TALVERO"},
    {8, 13, 2, "CORPORATION"},
    {33, 19, 2, "TALVERO CORPORATION"},
};

class Title : public TypingTest {
protected:
    CZelk Zelk;

    // Every cell of columns first..last of a row has this attribute.
    void ExpectAttr(int row, int first, int last, uint8_t attribute) {
        for (int column = first; column <= last; ++column)
            EXPECT_EQ(At(column, row).Attr, attribute) << "column " << column << " row " << row;
    }
    // A red overprint: the word stands in 34h over the same word of the text (the screen shows
    // the text's word, which the golden screen pins), and the cells around it are not red.
    void ExpectOverprint(int column, int row, const std::string& word) {
        const int last = column + static_cast<int>(word.size()) - 1;
        EXPECT_EQ(Span(row, column, last), word) << "row " << row;
        ExpectAttr(row, column, last, 0x34);
        EXPECT_NE(At(column - 1, row).Attr, 0x34);
        EXPECT_NE(At(last + 1, row).Attr, 0x34);
    }
};

TEST_F(Title, TitleLineRunsFromColumn12To67OfRow2) {
    Zelk.ShowTitle();
    EXPECT_EQ(Span(2, 12, 67), "Talvero ATA Hard Disk Drive Diagnostic Tool Version 6.11");
    EXPECT_EQ(Span(2, 10, 11), "  ");
    EXPECT_EQ(Span(2, 68, 70), "   ");
    ExpectAttr(2, 12, 67, 0x1F);
    ExpectAttr(3, 10, 70, 0x1F);  // the maker's notice fills the inside of the box
    ExpectAttr(1, 1, 8, 0x79);
    ExpectAttr(25, 1, 80, 0x79);  // the last shade character scrolled row 25 blank
    EXPECT_EQ(Row(25), std::string(80, ' '));
    ExpectGolden("title");
}

TEST_F(Title, DisclaimerPageOneIgnoresAllButSpaceAndEsc) {
    TypeAhead({KeySpace, KeyEnter});  // typed before the box opens: discarded
    Type({{KeyEnter}, {KeyTab}, {KeyLeft}, {KeyRight}, {KeyA}, {KeyEsc}});
    EXPECT_EQ(Zelk.ShowDisclaimer(), 0);
    EXPECT_TRUE(Typing.Bursts.empty());
    // Page 1 stays on the screen.
    ExpectGolden("disclaimer-page1");
    for (const Overprint& o : Overprints)
        if (o.Page == 1) ExpectOverprint(o.Column, o.Row, o.Word);
    EXPECT_EQ(Span(25, 2, 44), "Press Space key to continue, ESC to quit...");
    ExpectAttr(25, 8, 12, 0x74);
    ExpectAttr(25, 31, 33, 0x74);
    ExpectAttr(25, 13, 30, 0x70);
}

TEST_F(Title, DisclaimerPageTwoOverprintsAndButtons) {
    Type({{KeySpace, KeyEnter, KeyTab}, {KeyEsc}});  // keys behind Space are flushed with page 2
    EXPECT_EQ(Zelk.ShowDisclaimer(), 0);
    ExpectGolden("disclaimer-page2");
    for (const Overprint& o : Overprints)
        if (o.Page == 2) ExpectOverprint(o.Column, o.Row, o.Word);
    // "Agree" selected: its label in yellow on green; "Quit" in black.
    EXPECT_EQ(Span(21, 32, 36), "Agree");
    ExpectAttr(21, 32, 36, 0x2E);
    EXPECT_EQ(Span(21, 44, 47), "Quit");
    ExpectAttr(21, 44, 47, 0x20);
    EXPECT_EQ(Span(25, 2, 34), "ENTER OK  TAB Toggle  ESC Quit...");
    ExpectAttr(25, 2, 6, 0x74);
    ExpectAttr(25, 12, 14, 0x74);
    ExpectAttr(25, 24, 26, 0x74);
}

TEST(DisclaimerText, HoldsTheOverprintedWordsWhereTheyAreWritten) {
    for (const Overprint& o : Overprints) {
        const std::string line = DisclaimerText[(o.Page == 1 ? 0 : 17) + o.Row - 7];
        EXPECT_EQ(line.substr(o.Column - 7, std::string(o.Word).size()), o.Word) << "row " << o.Row;
    }
}

TEST(DisclaimerText, FitsItsPages) {
    size_t longest1 = 0, longest2 = 0;
    for (int i = 0; i < 15; ++i) longest1 = std::max(longest1, std::string(DisclaimerText[i]).size());
    for (int i = 17; i < 31; ++i) longest2 = std::max(longest2, std::string(DisclaimerText[i]).size());
    EXPECT_EQ(longest1, 63u);
    EXPECT_EQ(longest2, 66u);
    for (int i : {9, 15, 16, 31}) EXPECT_STREQ(DisclaimerText[i], "") << "string " << i + 1;
}

struct ButtonCase {
    const char* Name;
    std::vector<platform::KeyEvent> Keys;
    uint8_t Result;
    int PressedFace;  // column where the pressed button's face now starts
};
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.Name; }

class DisclaimerButtons : public Title, public testing::WithParamInterface<ButtonCase> {};

TEST_P(DisclaimerButtons, EnterPressesTheSelectedButton) {
    Type({{KeySpace}});
    for (platform::KeyEvent key : GetParam().Keys) Type({{key}});
    EXPECT_EQ(Zelk.ShowDisclaimer(), GetParam().Result);
    EXPECT_TRUE(Typing.Bursts.empty());
    if (const int face = GetParam().PressedFace; face != 0) {
        // Pressed: the old first face column shows the surface, the face moved one column right
        // over its shadow, the label follows in yellow, the shadow row is erased.
        const std::string label = GetParam().Result == 1 ? "Agree" : "Quit";
        const int labelX = face + (8 - static_cast<int>(label.size())) / 2;
        EXPECT_EQ(At(face - 1, 21).Attr, 0x33);
        EXPECT_EQ(At(face, 21).Attr, 0x20);
        EXPECT_EQ(At(face + 7, 21).Attr, 0x20);
        EXPECT_EQ(Span(21, labelX, labelX + static_cast<int>(label.size()) - 1), label);
        EXPECT_EQ(At(labelX, 21).Attr, 0x2E);
        EXPECT_EQ(Span(22, face, face + 7), "        ");
        ExpectAttr(22, face, face + 7, 0x33);
        EXPECT_EQ(Clock.Delays.back(), 50u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, DisclaimerButtons,
    testing::Values(ButtonCase{"EnterAgrees", {KeyEnter}, 1, 32},
                    ButtonCase{"TabThenEnterQuits", {KeyTab, KeyEnter}, 0, 43},
                    ButtonCase{"RightLeftEnterAgrees", {KeyRight, KeyLeft, KeyEnter}, 1, 32},
                    ButtonCase{"OtherKeysIgnored", {KeyA, KeySpace, KeyUp, KeyEnter}, 1, 32},
                    ButtonCase{"EscQuits", {KeyTab, KeyEsc}, 0, 0}),
    [](const testing::TestParamInfo<ButtonCase>& info) { return info.param.Name; });

}  // namespace
