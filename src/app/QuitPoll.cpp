// CZelk::PollQuitRequest: the F10 poll that the scan and the tests run between drive commands.
//
// When the screen buffer cannot be obtained the confirmation is still shown; the message box puts
// back what it covered, so only the status row stays as the confirmation drew it. The text
// attribute and the cursor position are put back too, so a caller's next output lands as before.
#include <memory>
#include <new>

#include "app/Zelk.h"
#include "ui/Console.h"

uint8_t CZelk::PollQuitRequest() {
    if (BiosKey(1) == 0) return 0;
    const int key = BiosKey(0);
    if (KeyCharOf(key) != 0 || KeyScanOf(key) != KeyScanF10) return 0;

    const uint8_t attribute = TextAttr();
    const int column = WhereX(), row = WhereY();
    std::unique_ptr<uint8_t[]> saved(new (std::nothrow) uint8_t[ScreenSaveBytes]);
    if (saved) SaveRect(1, 1, 80, 25, saved.get());

    const bool confirmed = ConfirmQuit();

    if (saved) RestoreRect(1, 1, 80, 25, saved.get());
    SetTextAttr(attribute);
    GotoXY(column, row);
    return confirmed ? 1 : 0;
}

bool CZelk::ConfirmQuit() {
    DrawBox(1, 25, 80, 1, 7, FrameNone, 0, 0, 0, nullptr, EdgeNone, FillBlank, 7);
    SetTextAttr(0x74);
    GotoXY(2, 25);
    PutText("ENTER");
    GotoXY(15, 25);
    PutText("ESC");
    SetTextAttr(0x70);
    GotoXY(8, 25);
    PutText("Yes");
    GotoXY(19, 25);
    PutText("No");
    return MessageBox("Are you sure you want to quit?", 1, 7, 1, FrameDouble, 14, 1, ButtonsYesNo, 2, 0, 14,
                      14, nullptr, EdgeNone) == MessageYes;
}
