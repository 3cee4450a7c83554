/*
 * Tests CDispCtl::ResultDialog using the TypingTest fixture, which tells keys typed ahead of the
 * call (TypeAhead) from keys typed while the dialog waits (Type, tracked in Typing.Bursts). The
 * fixed line tables each hold a line the dialog completes: an error-code label, a line followed by
 * the model string, or a line whose start is overwritten by a number. Fail uses the one-button
 * form and Warning the Yes/No form. ExpectGolden compares the whole final screen with a stored
 * image.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <string>
#include <utility>

#include "../app/TypingFixture.h"
#include "ui/DispCtl.h"

namespace {

using namespace uitest;

const char* const FailLines[] = {"The drive did not pass the QUICK TEST.",
                                 "An Error was detected on the HDD.",
                                 "Error Code  : ", "Please contact Talvero Customer Service", "for repair."};
const char* const WarningLines[] = {"A few Bad Blocks were detected during QUICK TEST.",
                                    "Error Code  : ",
                                    "It is possible to restore these bad blocks",
                                    "to good blocks.  However, any data saved in these",
                                    "bad blocks will be removed.",
                                    "Do you want to proceed ?"};
const char* const PassModelLines[] = {"The drive passed the COMPREHENSIVE TEST.",
                                      "Both the QUICK TEST and COMPREHENSIVE TEST have",
                                      "finished successfully.", "You can now use your "};
const char* const OfferLines[] = {"The drive passed the QUICK TEST.",
                                  "It is recommended that the COMPREHENSIVE TEST be",
                                  "performed next.  This will perform a sequential",
                                  "Read scan of the entire HDD and it will take around",
                                  "   minutes.",
                                  "Do you want to perform the COMPREHENSIVE TEST ?"};
// Printed right after the code in hex: 0x1A3 becomes "1A3D2" and 0xD202 becomes "D202D2".
const char Suffix[2] = {'D', '2'};

class ResultDialogTest : public TypingTest {
protected:
    CDispCtl Ui;

    // Five lines in the one-button form, with the code completed on row 12.
    uint8_t Fail() {
        return Ui.ResultDialog(7, 0, 4, 4, "F A I L", 5, FailLines, 0, 1, 0, 12, nullptr, 0x1A3, Suffix, 0,
                               0);
    }
    // Six lines in the Yes/No form, with the code completed on row 11.
    uint8_t Warning() {
        return Ui.ResultDialog(7, 0, 8, 8, "W A R N I N G", 6, WarningLines, 1, 1, 0, 11, nullptr, 0xD202,
                               Suffix, 0, 0);
    }
};

TEST_F(ResultDialogTest, OkFormShowsTheCodeAndTakesAnyKeyTypedAhead) {
    TypeAhead({KeyA});  // no flush in the Ok form: this key dismisses the dialog
    EXPECT_EQ(Fail(), 1);
    EXPECT_TRUE(Typing.Buffer.empty());
    // The code follows its label from column 15, and the cell after it, column 34, is blank.
    EXPECT_EQ(Span(12, 15, 33), "Error Code  : 1A3D2");
    EXPECT_EQ(At(34, 12).Char, ' ');
    EXPECT_EQ(Attrs(12, 15, 16), "70 70");
    EXPECT_EQ(Span(25, 2, 27), "Press any key to continue.");
    EXPECT_EQ(At(2, 25).Attr, 0x74);
    // The Ok button was pressed: surface at column 36, face from 37, label at 40.
    EXPECT_EQ(At(36, 17).Attr, 0x77);
    EXPECT_EQ(Span(17, 40, 41), "Ok");
    EXPECT_EQ(At(40, 17).Attr, 0x2E);
    EXPECT_EQ(Clock.Delays.back(), 50u);
    ExpectGolden("result-fail");
}

// Only the first 20 characters of the 24-character model string are appended to the line, followed
// by a blank.
TEST_F(ResultDialogTest, ModelIsCutAfterTwentyCharacters) {
    Type({{KeyEnter}});
    EXPECT_EQ(Ui.ResultDialog(7, 0, 2, 2, "P A S S", 4, PassModelLines, 0, 0, 1, 13,
                              "TALVERO TK2020AT-00A-XYZ", 0, Suffix, 0, 0),
              1);
    EXPECT_EQ(Span(13, 15, 56), "You can now use your TALVERO TK2020AT-00A ");
    ExpectGolden("result-pass-model");
}

// The number form writes 47 over the line's leading blanks, and Esc answers with 0.
TEST_F(ResultDialogTest, NumberFormWritesOverTheLineStart) {
    Type({{KeyEsc}});
    EXPECT_EQ(Ui.ResultDialog(7, 0, 2, 2, "P A S S", 6, OfferLines, 1, 0, 0, 14, nullptr, 0, Suffix, 1, 47),
              0);
    EXPECT_EQ(Span(14, 15, 25), "47 minutes.");
    ExpectGolden("result-pass-offer");
}

// The estimate and the word keep one blank between them whatever the number of digits, and no
// character of the line's own text is left behind.
TEST_F(ResultDialogTest, NumberIsFollowedByOneBlankAndTheWords) {
    // "   minutes." is 11 characters. One digit leaves two trailing blanks, and four digits run
    // two columns longer, so nothing reaches columns 28..66.
    const std::pair<int16_t, const char*> cases[] = {
        {1, "1 minutes.  "}, {47, "47 minutes. "}, {215, "215 minutes."}, {1000, "1000 minutes."}};
    for (const auto& [minutes, row] : cases) {
        Type({{KeyEsc}});
        Ui.ResultDialog(7, 0, 2, 2, "P A S S", 6, OfferLines, 1, 0, 0, 14, nullptr, 0, Suffix, 1, minutes);
        EXPECT_EQ(Span(14, 15, 15 + static_cast<int>(std::strlen(row)) - 1), row) << minutes;
        EXPECT_EQ(Span(14, 28, 66), std::string(39, ' ')) << minutes;
    }
}

// Both typed-ahead keys are discarded, so only the later Enter answers, with 1. The empty Bursts
// show it was read.
TEST_F(ResultDialogTest, YesNoFormFlushesKeysTypedAhead) {
    TypeAhead({KeyEsc, KeyTab});
    Type({{KeyEnter}});
    EXPECT_EQ(Warning(), 1);
    EXPECT_TRUE(Typing.Bursts.empty());
    EXPECT_EQ(Span(11, 15, 34), "Error Code  : D202D2");
    EXPECT_EQ(Span(25, 2, 20), "ENTER Yes    ESC No");
    ExpectGolden("result-warning-yes");
}

struct YesNoCase {
    const char* Name;
    std::vector<platform::KeyEvent> Keys;
    uint8_t Result;
    int PressedFace;  // 0: returned without pressing a button
};
// Lets gtest print a failing case by its name.
void PrintTo(const YesNoCase& c, std::ostream* os) { *os << c.Name; }

class YesNo : public ResultDialogTest, public testing::WithParamInterface<YesNoCase> {};

// For a pressed button, the column before its face keeps 77h, the face starts at PressedFace in
// 20h, and the shadow row below is blank after a 50 delay. Yes is pressed at 32, No at 43, and an
// unpressed Yes face starts at 31.
TEST_P(YesNo, KeysSelectAndPress) {
    for (platform::KeyEvent key : GetParam().Keys) Type({{key}});
    EXPECT_EQ(Warning(), GetParam().Result);
    EXPECT_TRUE(Typing.Bursts.empty());
    if (const int face = GetParam().PressedFace; face != 0) {
        EXPECT_EQ(At(face - 1, 17).Attr, 0x77);
        EXPECT_EQ(At(face, 17).Attr, 0x20);
        EXPECT_EQ(Span(18, face, face + 7), "        ");
        EXPECT_EQ(Clock.Delays.back(), 50u);
    } else {
        EXPECT_EQ(At(31, 17).Attr, 0x20);  // Yes still unpressed
    }
}

// Left from Yes reaches No and a second Left returns to Yes. Tab then Right ends on Yes. A, Up and
// Space are ignored, and Esc answers 0 without pressing.
INSTANTIATE_TEST_SUITE_P(All, YesNo,
                         testing::Values(YesNoCase{"EnterOnYes", {KeyEnter}, 1, 32},
                                         YesNoCase{"LeftSelectsNo", {KeyLeft, KeyEnter}, 0, 43},
                                         YesNoCase{"LeftLeftSelectsYes", {KeyLeft, KeyLeft, KeyEnter}, 1, 32},
                                         YesNoCase{"TabRight", {KeyTab, KeyRight, KeyEnter}, 1, 32},
                                         YesNoCase{
                                             "OtherKeysIgnored", {KeyA, KeyUp, KeySpace, KeyEnter}, 1, 32},
                                         YesNoCase{"Esc", {KeyTab, KeyEsc}, 0, 0}),
                         [](const testing::TestParamInfo<YesNoCase>& info) { return info.param.Name; });

TEST_F(ResultDialogTest, LinesStopAboveTheButtonRow) {
    const char* const lines[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    TypeAhead({KeyEnter});
    EXPECT_EQ(Ui.ResultDialog(7, 0, 2, 2, "P A S S", 9, lines, 0, 0, 0, 0, nullptr, 0, Suffix, 0, 0), 1);
    EXPECT_EQ(Span(16, 15, 15), "7");
    EXPECT_EQ(Span(17, 15, 15), " ");
    EXPECT_EQ(Span(18, 15, 15), " ");
}

// After Tab, Esc answers 0 with No still selected: Yes's label shows the 20h face colour and No's
// label 2Eh.
TEST_F(ResultDialogTest, SelectedButtonLabelIsYellow) {
    Type({{KeyTab}, {KeyEsc}});
    EXPECT_EQ(Warning(), 0);
    EXPECT_EQ(Span(17, 33, 35), "Yes");
    EXPECT_EQ(At(33, 17).Attr, 0x20);
    EXPECT_EQ(Span(17, 45, 46), "No");
    EXPECT_EQ(At(45, 17).Attr, 0x2E);
}

}  // namespace
