// The result dialog: the verdict of a test on its own screen, with a Yes/No question or an Ok
// button. It neither saves nor restores the screen; the caller draws its next screen over it.
//
// At most seven lines are shown (rows 10..16): an eighth would stand on the button row.
#include <cstring>

#include "ui/Console.h"
#include "ui/DispCtl.h"

namespace {

constexpr uint8_t FirstLineRow = 10, ButtonRow = 17;
constexpr int MaxLines = ButtonRow - FirstLineRow;
constexpr uint8_t ButtonFace = 2, ButtonLabel = 0, ButtonShadow = 7, ButtonHighlight = 14;

struct DialogButton {
    uint8_t X, LabelX;
    const char* Label;
};
constexpr DialogButton Yes{31, 33, "Yes"}, No{42, 45, "No"}, Ok{36, 39, "Ok"};

void DrawDialogButton(CDispCtl& ui, const DialogButton& b, bool selected) {
    ui.DrawButton(b.X, ButtonRow, ButtonFace, ButtonLabel, ButtonShadow, ButtonHighlight, b.LabelX, b.Label,
                  1, selected ? 1 : 0);
}

void PressDialogButton(CDispCtl& ui, const DialogButton& b) {
    ui.PressButton(b.X, ButtonRow, ButtonFace, ButtonLabel, ButtonShadow, ButtonHighlight, b.LabelX, b.Label,
                   1, 50);
}

void WriteAt(int column, int row, uint8_t attribute, const char* text) {
    SetTextAttr(attribute);
    GotoXY(column, row);
    PutText(text);
}

}  // namespace

uint8_t CDispCtl::ResultDialog(uint8_t bg, uint8_t textColour, uint8_t frameColour, uint8_t titleColour,
                               const char* title, int lineCount, const char* const* lines, uint8_t ask,
                               uint8_t showCode, uint8_t showModel, uint8_t infoRow, const char* model,
                               uint16_t codeWord, const char* codeChars, uint8_t showNumber, int16_t number) {
    DrawBox(1, 6, 80, 19, 7, FrameNone, 0, 0, 0, nullptr, EdgeNone, FillShade, 9);
    DrawBox(1, 25, 80, 1, 7, FrameNone, 0, 0, 0, nullptr, EdgeNone, FillBlank, 7);
    OpenBox(12, 8, 58, 12, 15, bg, FrameDouble, frameColour, 1, titleColour, title, EdgeNone);

    const uint8_t textAttr = static_cast<uint8_t>(textColour | bg << 4);
    SetTextAttr(textAttr);
    for (int i = 0; i < lineCount && i < MaxLines; ++i) {
        GotoXY(15, FirstLineRow + i);
        PrintF("%s", lines[i]);
    }
    if (showCode == 1) {
        GotoXY(15, infoRow);
        PrintF("Error Code  : %X%c%c", codeWord, codeChars[0], codeChars[1]);
    }
    if (showModel == 1) {
        GotoXY(15, infoRow);
        PrintF("You can now use your %.20s", model);
    }
    if (showNumber == 1) {
        // The number takes the place of the info row line's leading blanks, one blank before the
        // line's words: "1 minutes.", "47 minutes.", "215 minutes." all start at column 15.
        const int index = infoRow - FirstLineRow;
        const char* words = index >= 0 && index < lineCount && index < MaxLines ? lines[index] : "";
        GotoXY(15, infoRow);
        PrintF("%*s", static_cast<int>(std::strlen(words)), "");
        while (*words == ' ') ++words;
        GotoXY(15, infoRow);
        PrintF("%d", number);
        if (*words) PrintF(" %s", words);
    }

    if (ask != 1) {
        WriteAt(2, 25, 0x74, "Press any key to continue.");
        DrawDialogButton(*this, Ok, true);
        GetCh();  // a key typed earlier counts: no flush here
        PressDialogButton(*this, Ok);
        return 1;
    }

    WriteAt(2, 25, 0x74, "ENTER");
    WriteAt(15, 25, 0x74, "ESC");
    WriteAt(8, 25, 0x70, "Yes");
    WriteAt(19, 25, 0x70, "No");
    bool yes = true;
    DrawDialogButton(*this, Yes, true);
    DrawDialogButton(*this, No, false);
    while (BiosKey(1) != 0) BiosKey(0);
    for (;;) {
        const int key = BiosKey(0);
        const uint8_t ch = KeyCharOf(key);
        if (ch == KeyCharTab ||
            (ch == 0 && (KeyScanOf(key) == KeyScanLeft || KeyScanOf(key) == KeyScanRight))) {
            yes = !yes;
            DrawDialogButton(*this, Yes, yes);
            DrawDialogButton(*this, No, !yes);
        } else if (ch == KeyCharEnter) {
            PressDialogButton(*this, yes ? Yes : No);
            return yes ? 1 : 0;
        } else if (ch == KeyCharEsc) {
            return 0;
        }
    }
}
