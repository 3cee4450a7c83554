// The title screen and the two-page disclaimer the user must accept before any drive is touched.
//
// The disclaimer wording and the maker's notice line are this program's own. Their layout is
// fixed: page 1 is DisclaimerText[0..14] (rows 7..21, the tenth string empty, 63 columns at most),
// page 2 is DisclaimerText[17..30] (rows 7..20, 66 columns at most), and the red overprints of
// ShowDisclaimer stand over the same words of the text; the screen tests check both.
#include "app/Title.h"

#include <cstdint>

#include "app/Zelk.h"
#include "ui/Console.h"

namespace {

// One line across the inside of the title box, columns 10..70.
constexpr const char* MakerNotice = "  (C) 1998-2004 TALVERO CORPORATION.  All rights reserved.   ";

}  // namespace

// clang-format off
const char* const DisclaimerText[32] = {
    // Page 1, rows 7..21.
    " Please read this notice carefully before you use the program.",
    " Talvero ATA Hard Disk Drive Diagnostic Tool checks the hard",
    " disk drives attached to this PC. Most of its tests only read,",
    " and the findings it reports apply to Talvero ATA Hard",
    " Disk Drives only; other drives are listed but never tested.",
    " Talvero ATA Hard Disk Drive Diagnostic Tool writes a test",
    " record into a reserved area of every drive it tests, and",
    " restoring bad blocks overwrites those sectors with zeros.",
    " Back up your data before you start a test.",
    "",
    " The program is provided \"as is\", without warranty of any kind,",
    " express or implied. The maker is not liable for any loss of",
    " data, loss of use or other damage that results from using the",
    " program, even when told that such damage is possible.",
    " Press the Space key to read the rest of this notice.",
    "",
    "",
    // Page 2, rows 7..20.
    " Talvero ATA Hard Disk Drive Diagnostic Tool may be used only on",
    " the PC it was supplied for. You may copy it for your own use, but",
    " you may not sell, rent, change or take apart the program.",
    "",
    " If a test reports an error, write down the error code shown on",
    " the screen. For help or repair of the drive, contact the TALVERO",
    " CORPORATION or the dealer from whom you bought the drive.",
    "",
    " Choose \"Agree\" to accept these terms and go on to the drive list.",
    " Choose \"Quit\" if you do not accept them; the program then ends",
    " without touching any drive.",
    "",
    " Program (C) 1998-2004 by TALVERO CORPORATION; all rights reserved",
    "",
    "",
};
// clang-format on

namespace {

constexpr int Page1First = 0, Page1Lines = 15;
constexpr int Page2First = 17, Page2Lines = 14;

// Text in attribute at (column, row).
void WriteAt(int column, int row, uint8_t attribute, const char* text) {
    SetTextAttr(attribute);
    GotoXY(column, row);
    PutText(text);
}

void FlushKeyboard() {
    while (BiosKey(1) != 0) BiosKey(0);
}

struct DisclaimerButton {
    uint8_t X, LabelX;
    const char* Label;
};
constexpr DisclaimerButton Agree{31, 32, "Agree"}, Quit{42, 44, "Quit"};
constexpr uint8_t ButtonRow = 21;

void DrawDisclaimerButton(CDispCtl& ui, const DisclaimerButton& b, bool selected) {
    ui.DrawButton(b.X, ButtonRow, 2, 0, 3, 14, b.LabelX, b.Label, 1, selected ? 1 : 0);
}

}  // namespace

void CZelk::ShowTitle() {
    SetTextAttr(0x77);
    ClearScreen();
    SetTextAttr(0x79);
    GotoXY(1, 1);
    // Every cell once: the last one scrolls the screen, leaving row 25 blank in 79h.
    for (int cell = 0; cell < 80 * 25; ++cell) PrintF("%c", 0xB1);
    DrawBox(9, 1, 63, 4, 1, FrameSingle, 14, 1, 0, nullptr, EdgeNone, FillBlank, 7);
    SetTextAttr(0x1F);
    GotoXY(12, 2);
    PrintF("%s Version %d.%02d", ToolTitle, VersionMajor, VersionMinor);
    GotoXY(10, 3);
    PutText(MakerNotice);
}

uint8_t CZelk::ShowDisclaimer() {
    ShowTitle();
    SetTextAttr(0x70);
    DrawStatusLine("Press Space key to continue, ESC to quit...", 0, 7);
    WriteAt(8, 25, 0x74, "Space");
    WriteAt(31, 25, 0x74, "ESC");
    FlushKeyboard();
    OpenBox(5, 6, 71, 18, 25, 3, FrameDouble, 15, 1, 14, "D I S C L A I M E R", EdgeNone);

    SetTextAttr(0x30);
    for (int i = 0; i < Page1Lines; ++i) {
        GotoXY(7, 7 + i);
        PrintF("%s", DisclaimerText[Page1First + i]);
    }
    WriteAt(8, 8, 0x34, ToolTitle);
    WriteAt(8, 12, 0x34, ToolTitle);
    WriteAt(45, 10, 0x34, "Talvero ATA Hard");
    WriteAt(8, 11, 0x34, "Disk Drives");

    FlushKeyboard();
    for (;;) {
        const int key = BiosKey(0);
        if (KeyCharOf(key) == KeyCharSpace) break;
        if (KeyCharOf(key) == KeyCharEsc) return 0;
    }

    FlushKeyboard();
    SetTextAttr(0x30);
    for (int row = 7; row <= 21; ++row) {
        GotoXY(7, row);
        PrintF("%66s", "");
    }
    for (int i = 0; i < Page2Lines; ++i) {
        GotoXY(7, 7 + i);
        PrintF("%s", DisclaimerText[Page2First + i]);
    }
    WriteAt(8, 7, 0x34, ToolTitle);
    WriteAt(65, 12, 0x34, "TALVERO");
    WriteAt(8, 13, 0x34, "CORPORATION");
    WriteAt(33, 19, 0x34, "TALVERO CORPORATION");

    bool agree = true;
    DrawDisclaimerButton(*this, Agree, true);
    DrawDisclaimerButton(*this, Quit, false);
    DrawStatusLine("ENTER OK  TAB Toggle  ESC Quit...", 0, 7);
    WriteAt(2, 25, 0x74, "ENTER");
    WriteAt(12, 25, 0x74, "TAB");
    WriteAt(24, 25, 0x74, "ESC");

    for (;;) {
        const int key = BiosKey(0);
        const uint8_t ch = KeyCharOf(key);
        if (ch == KeyCharTab ||
            (ch == 0 && (KeyScanOf(key) == KeyScanLeft || KeyScanOf(key) == KeyScanRight))) {
            agree = !agree;
            // The selected button first, then the other one.
            DrawDisclaimerButton(*this, agree ? Agree : Quit, true);
            DrawDisclaimerButton(*this, agree ? Quit : Agree, false);
        } else if (ch == KeyCharEnter) {
            const DisclaimerButton& b = agree ? Agree : Quit;
            PressButton(b.X, ButtonRow, 2, 0, 3, 14, b.LabelX, b.Label, 1, 50);
            return agree ? 1 : 0;
        } else if (ch == KeyCharEsc) {
            return 0;
        }
    }
}
