// Screens the run modes share: the work area, the status row, the no-drive warning and the error
// boxes for drives that cannot be tested.
#pragma once

#include <cstdint>

class CZelk;

namespace modes {

inline constexpr const char* ListHeader =
    "  DRIVE NO.       MODEL                SERIAL NO.   STATUS    CODE     ";
inline constexpr const char* OtherSupplierText = " Cannot perform test on NON-TALVERO HDD! ";
inline constexpr const char* NoDriveText = " There is no HDD present! ";

// Rows 6..24 shaded light blue on light grey, and the blank status row.
void DrawWorkArea(CZelk& zelk);
void DrawStatusRow(CZelk& zelk);
// One status-row text: key names in 74h, meanings in 70h.
void StatusText(int column, const char* text, uint8_t attribute);
// "No Hard Disk Drive has been identified ..." with "Press any key to exit."; waits for a key.
void ShowNoDriveWarning(CZelk& zelk);
// The red ERROR message box with one OK button.
void ShowErrorBox(CZelk& zelk, const char* text);
// The not-supported ERROR box; waits for Enter or Esc.
void ShowNotSupportedBox(CZelk& zelk);
// The drive list of the configuration screen; the chosen position, or -1 after Esc.
int ChooseDrive(CZelk& zelk);
// Discards every waiting key.
void FlushKeys();

}  // namespace modes
