// The COMPREHENSIVE TEST runner: a READ VERIFY scan of the whole drive, then a Post-SMART Check,
// on the QUICK TEST's screen conventions. The scan fills the bar; the runner fills nothing.
#include "app/Zelk.h"
#include "diag/Runner.h"
#include "ui/Console.h"

using namespace steps;

bool CZelk::RunComprehensiveTest(int slot) {
    StartBadBlockList(slot);
    ShowDriveInfo(slot);
    DrawBox(12, 10, 59, 12, 2, FrameNone, 0, 0, 14, "COMPREHENSIVE TEST", EdgeNone, FillBlank, 7);
    SetTextAttr(0x20);
    GotoXY(15, 12);
    PutText("The following tests are being performed on the drive.");
    for (const TestStep& step : ComprehensiveTestSteps) {
        GotoXY(14, step.Row);
        PrintF("[ ] %s", step.Label);
    }
    DrawAbortStatusLine(*this);
    DrawProgressBar(ProgressTest, ProgressRowComprehensive);
    CaptureClock(0);

    MarkStepRunning(AllScan);
    if (!ScanAllArea(slot)) return StepFailed(slot, StepAllScan, false);  // the scan analysed its reads
    if (AbortFlag == 1) return true;
    MarkStepPassed(AllScan);
    if (QuitAfterStep()) return true;

    MarkStepRunning(CompPostSmart);
    SmartStatus = PostSmartCheck(slot);
    if (PostSmartFailed(SmartStatus)) return StepFailed(slot, StepCompPostSmart, true);
    MarkStepPassed(CompPostSmart);
    if (QuitAfterStep()) return true;
    CaptureClock(1);
    return true;
}
