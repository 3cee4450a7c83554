/*
 * Draws the screens that the run modes share, using CZelk's box, message-box and list-box calls
 * and the console's attribute, cursor and text calls. Status-row text always goes to row 25, and
 * DrawWorkArea also blanks that row through DrawStatusRow. The no-drive warning waits for any key.
 * The not-supported box waits until Enter or Esc is read. ChooseDrive passes CZelk's four summary
 * lines to the list box and returns its result unchanged.
 */
#include "app/ModeScreens.h"

#include "app/Zelk.h"
#include "ui/Console.h"

namespace modes {

namespace {

// One line of the no-drive warning: its screen row, text attribute and text. ShowNoDriveWarning
// prints every line at column 13.
struct WarningLine {
    int Row;
    uint8_t Attribute;
    const char* Text;
};

// Row 18 is skipped, which leaves a blank line between the list of causes and the closing advice.
constexpr WarningLine NoDriveLines[] = {
    {7, 0x70, "No Hard Disk Drive has been identified in your system."},
    {8, 0x70, "The following are the possible causes:"},
    {9, 0x74, "- HDD POWER CABLE IS NOT PROPERLY ATTACHED TO THE HDD"},
    {10, 0x71, "  (After turning off the power to the system, please"},
    {11, 0x71, "   check the HDD power cable.)"},
    {12, 0x74, "- HDD INTERFACE CABLE IS NOT PROPERLY ATTACHED TO THE HDD"},
    {13, 0x71, "  (After turning off the power to the system, please"},
    {14, 0x71, "   check the HDD interface cable.)"},
    {15, 0x74, "- HDD MASTER-SLAVE SETTING IS INCORRECT"},
    {16, 0x71, "  (After turning off the power to the system, please"},
    {17, 0x71, "   confirm the appropriate jumper setting for the HDD."},
    {19, 0x70, "Please power down your PC system, check the above items,"},
    {20, 0x70, "and then restart the program."},
    {21, 0x70, "If after checking the possible causes, the problem still"},
    {22, 0x70, "persists, it is possible that the HDD itself is faulty."},
};

}  // namespace

void DrawWorkArea(CZelk& zelk) {
    // A box of height 19 that starts at row 6 covers rows 6 to 24. The status row below it is then
    // blanked separately.
    zelk.DrawBox(1, 6, 80, 19, 7, 0, 0, 0, 0, nullptr, 0, 0, 9);
    DrawStatusRow(zelk);
}

void DrawStatusRow(CZelk& zelk) { zelk.DrawBox(1, 25, 80, 1, 7, 0, 0, 0, 0, nullptr, 0, 1, 0); }

void StatusText(int column, const char* text, uint8_t attribute) {
    SetTextAttr(attribute);
    GotoXY(column, 25);
    PutText(text);
}

void ShowNoDriveWarning(CZelk& zelk) {
    zelk.DrawBox(5, 6, 72, 18, 7, 1, 8, 0, 8, "W A R N I N G", 0, 1, 0);
    DrawStatusRow(zelk);
    for (const auto& line : NoDriveLines) {
        SetTextAttr(line.Attribute);
        GotoXY(13, line.Row);
        PutText(line.Text);
    }
    StatusText(2, "Press any key to exit.", 0x74);
    // Waits for one key, and the key itself is not checked.
    GetCh();
}

void ShowErrorBox(CZelk& zelk, const char* text) {
    zelk.MessageBox(text, 1, 4, 15, 2, 14, 1, 0, 2, 0, 14, 14, "ERROR", 0);
}

void ShowNotSupportedBox(CZelk& zelk) {
    zelk.OpenBox(13, 11, 54, 8, 10, 4, 2, 14, 1, 14, "ERROR", 0);
    SetTextAttr(0x4E);
    GotoXY(15, 13);
    PutText(" Cannot perform test on non-supported TALVERO HDD ");
    GotoXY(15, 14);
    PutText(" PLEASE SEARCH FOR A NEW VERSION OF ZELK PROGRAM  ");
    zelk.DrawButton(35, 16, 2, 0, 4, 14, 38, "OK", 1, 1);
    // Other keys are read and ignored. (A read that waits, not a spin on KeyWaiting: a keyboard that
    // has ended then stops the program instead of hanging it.)
    for (;;) {
        const int character = zelk.ReadKeyChar();
        if (character == '\r' || character == 0x1B) return;
    }
}

int ChooseDrive(CZelk& zelk) {
    const char* lines[4];
    // The list reads SummaryLines as they stand, so BuildSummaryLine must already have filled
    // them. The single entry of groups puts all four positions in one group.
    for (int slot = 0; slot < 4; ++slot) lines[slot] = zelk.SummaryLines[slot];
    const uint16_t groups[1] = {4};
    return zelk.ListBox(4, 9, 1, 0, 3, 0, 3, 0, ListHeader, 1, lines, 4, 4, 1, groups, 7, 0, 0);
}

// Reads keys with BiosKey(0) for as long as BiosKey(1) returns nonzero, so no key typed earlier
// answers the next screen.
void FlushKeys() {
    while (BiosKey(1) != 0) BiosKey(0);
}

}  // namespace modes
