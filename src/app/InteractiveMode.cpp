// The interactive mode: disclaimer, drive scan, the "HDD System Configuration" screen, a QUICK TEST
// on the chosen drive and the outcome chain that follows it.
#include "app/ModeScreens.h"
#include "app/Zelk.h"
#include "ui/Console.h"

namespace {

// Redraws the whole configuration screen on each pass of the selection loop: the work area, the
// status-row key legend, the two boxes and the drive-count sentence.
void DrawConfigurationScreen(CZelk& zelk) {
    modes::DrawWorkArea(zelk);
    modes::StatusText(2, "ENTER", 0x74);
    modes::StatusText(21, "\x18\x19", 0x74);
    modes::StatusText(37, "ESC", 0x74);
    modes::StatusText(8, "Select Item", 0x70);
    modes::StatusText(24, "Scroll Item", 0x70);
    modes::StatusText(41, "Exit", 0x70);
    zelk.DrawBox(2, 7, 78, 9, 3, 1, 0, 0, 14, "HDD System Configuration", 0, 1, 0);
    zelk.DrawBox(10, 17, 61, 6, 2, 0, 14, 1, 0, "  ", 0, 1, 0);
    SetTextAttr(0x20);
    GotoXY(13, 18);
    PrintF("%d TALVERO HDD(s) and %d HDD(s) (Other Supplier)", zelk.MakerDriveCount, zelk.OtherDriveCount);
    GotoXY(13, 19);
    PutText("are connected to your system.  To start the QUICK TEST,");
    GotoXY(13, 20);
    PutText("select a TALVERO HDD and press the 'ENTER' key.");
    GotoXY(13, 21);
    PutText("The test result will be saved automatically.");
    // Overprints the brand word in the second attribute at the columns where the lines above
    // already placed it, so only that word changes colour.
    SetTextAttr(0x24);
    GotoXY(15, 18);
    PutText("TALVERO");
    GotoXY(22, 20);
    PutText("TALVERO");
}

}  // namespace

// Returns 0 on every path. It leaves when the disclaimer is not accepted, when the user quits
// during the scan, when no drive of either kind is found, or after a quit is confirmed at the
// list; buffers prepared by PrepareRun are freed before each of the later returns.
int CZelk::RunInteractive() {
    if (ShowDisclaimer() != 1) return 0;
    if (!PrepareRun()) InsufficientMemory(false);

    if (!ScanDrives()) {  // the user quit during the scan
        FreeBuffers();
        return 0;
    }
    if (MakerDriveCount == 0 && OtherDriveCount == 0) {
        modes::ShowNoDriveWarning(*this);
        FreeBuffers();
        return 0;
    }

    // Starts at -1 so the first pass builds no summary line. After a test, the next pass rebuilds
    // the chosen drive's line when it is marked tested, so the list shows the new result.
    int selected = -1;
    for (;;) {
        modes::FlushKeys();
        if (selected >= 0 && DriveResults[selected].Tested == 1) BuildSummaryLine(selected, true);
        // Cleared before every redraw, so the next test starts from zeros rather than the previous
        // test's values.
        Outcome = BadBlockWarning = AbortFlag = 0;
        EstimateMinutes = 0;
        DrawConfigurationScreen(*this);
        selected = modes::ChooseDrive(*this);
        // Esc gives -1, and any value outside 0..3 is handled the same way: the selection is
        // dropped and the area cleared, then ConfirmQuit chooses between leaving the loop and
        // showing the list again.
        if (selected < 0 || selected > 3) {
            selected = -1;
            modes::DrawWorkArea(*this);
            if (ConfirmQuit()) break;
            continue;
        }
        switch (DriveResults[selected].Kind) {
            case KindSupported: {
                bool result = false;
                // A false return means the QUICK TEST was abandoned. Then only the report object
                // is handed over, and the outcome chain is skipped.
                if (RunQuickTestOn(selected, result))
                    AfterQuickTest(selected, result);
                else
                    ReportTest(selected, ReportedTest::Quick);  // abandoned
                break;
            }
            case KindNotSupported:
                modes::ShowNotSupportedBox(*this);
                break;
            case KindOtherSupplier:
                modes::ShowErrorBox(*this, modes::OtherSupplierText);
                break;
            default:
                modes::ShowErrorBox(*this, modes::NoDriveText);
                break;
        }
    }
    FreeBuffers();
    return 0;
}
