// The QUICK TEST runner: the drive information panel, the test screen with its checklist and bar,
// the six steps in order, the clock readings and the COMPREHENSIVE TEST estimate.
//
// A step that ends because the user confirmed a quit inside it is neither marked as passed nor
// followed by another quit poll: the runner returns at once with AbortFlag set and no end reading.
#include "diag/QuickTest.h"

#include <algorithm>
#include <cmath>

#include "app/Zelk.h"
#include "diag/Runner.h"
#include "ident/Family.h"
#include "ui/Console.h"

namespace {

constexpr float BytesPerSectorInMb = 0.000512f;

constexpr uint8_t PanelText = 0x20, LabelRunning = 0xAF;
constexpr int LabelColumn = 18, MarkColumn = 15;

using namespace steps;

// The bar cells the runner fills for the buffer test (the scans and the seek test fill theirs).
constexpr int BufferTestCells = 10;

bool PreSmartFailed(uint8_t result) { return result == 0 || result == SmartCheckExceeded; }

}  // namespace

uint32_t DecimalMegabytes(uint32_t sectors) {
    return static_cast<uint32_t>(static_cast<long double>(sectors) *
                                 static_cast<long double>(BytesPerSectorInMb));
}

uint16_t EstimateComprehensiveMinutes(uint32_t sectors, int32_t outerSeconds) {
    const int32_t m = static_cast<int32_t>(DecimalMegabytes(sectors));
    // The product is a 32-bit integer; on overflow it wraps instead of being undefined.
    const auto product = static_cast<int32_t>(static_cast<int64_t>(m) * outerSeconds);
    const double x = static_cast<double>(product) / OuterScanMegabytes / 60;
    const double whole = std::trunc(x);
    int32_t minutes = static_cast<int32_t>(whole);
    if (x - whole >= 0.5) ++minutes;
    return static_cast<uint16_t>(minutes + 1);
}

bool PostSmartFailed(uint8_t result) {
    return result == 0 || result == SmartCheckExceeded || result == SmartCheckErrorLog ||
           result == SmartCheckPreFailure;
}

void CZelk::MarkStepRunning(const TestStep& step) {
    Journal.StepBegun = step.Code;
    SetTextAttr(LabelRunning);
    GotoXY(LabelColumn, step.Row);
    PutText(step.Label);
}

void CZelk::MarkStepPassed(const TestStep& step) {
    Journal.StepPassed = step.Code;
    SetTextAttr(PanelText);
    GotoXY(MarkColumn, step.Row);
    PutText("o");
    GotoXY(LabelColumn, step.Row);
    PutText(step.Label);
}

void DrawAbortStatusLine(CDispCtl& ui) {
    ui.DrawBox(1, 25, 80, 1, 7, FrameNone, 0, 0, 0, nullptr, EdgeNone, FillBlank, 7);
    SetTextAttr(0x74);
    GotoXY(2, 25);
    PutText("F10");
    SetTextAttr(0x70);
    GotoXY(6, 25);
    PutText("Abort Current Test");
}

void CZelk::ShowDriveInfo(int slot) {
    const DriveResult& r = DriveResults[slot];
    DrawBox(1, 6, 80, 20, 7, FrameNone, 0, 0, 0, nullptr, EdgeNone, FillShade, 9);
    DrawBox(1, 25, 80, 1, 7, FrameNone, 0, 0, 0, nullptr, EdgeNone, FillBlank, 7);
    DrawBox(5, 6, 72, 17, 7, FrameSingle, 8, 1, 0, nullptr, EdgeNone, FillBlank, 7);

    SetTextAttr(0x78);
    GotoXY(12, 7);
    PutText("Drive No.    : ");
    SetTextAttr(0x71);
    PrintF("%d", slot);

    SetTextAttr(0x78);
    GotoXY(ident::TraitsOf(FamilyCode).NarrowModel ? 40 : 37, 7);
    PutText("Model Number : ");
    SetTextAttr(0x71);
    PrintF("%.20s", r.Model);

    const char* serial = r.Serial;
    while (*serial == ' ') ++serial;
    SetTextAttr(0x78);
    GotoXY(12, 8);
    PutText("Serial Number: ");
    SetTextAttr(0x71);
    PrintF("%12s", serial);

    SetTextAttr(0x78);
    GotoXY(40, 8);
    PutText("Firmware Rev.: ");
    SetTextAttr(0x71);
    PrintF("%.8s", r.Firmware);
}

bool CZelk::QuitAfterStep() {
    if (PollQuitRequest() == 1 || AbortFlag == 1) {
        AbortFlag = 1;
        return true;
    }
    return false;
}

bool CZelk::StepFailed(int slot, uint8_t step, bool analyse) {
    CaptureClock(1);
    DriveResults[slot].StepCode = step;
    if (analyse) AnalyseCommandError(slot);  // it decides Outcome; its result is not needed here
    return false;
}

bool CZelk::RunQuickTest(int slot) {
    StartBadBlockList(slot);
    ShowDriveInfo(slot);
    DrawBox(12, 10, 59, 12, 2, FrameNone, 0, 0, 14, "QUICK TEST", EdgeNone, FillBlank, 7);
    SetTextAttr(PanelText);
    GotoXY(15, 11);
    PutText("The following tests are being performed on the drive.");
    for (const TestStep& step : QuickTestSteps) {
        GotoXY(14, step.Row);
        PrintF("[ ] %s", step.Label);
    }
    DrawAbortStatusLine(*this);
    DrawProgressBar(ProgressTest, ProgressRowQuick);
    CaptureClock(0);

    // Step 1.
    MarkStepRunning(PreSmart);
    SmartStatus = PreSmartCheck(slot);
    if (PreSmartFailed(SmartStatus)) return StepFailed(slot, StepPreSmart, true);
    MarkStepPassed(PreSmart);
    if (QuitAfterStep()) return true;

    // Step 2.
    MarkStepRunning(BufferTest);
    if (!BufferWriteReadTest(slot)) return StepFailed(slot, StepBufferTest, true);
    if (AbortFlag == 1) return true;
    MarkStepPassed(BufferTest);
    for (int cell = 0; cell < BufferTestCells; ++cell) ProgressCell(ProgressTest, ProgressRowQuick, cell);
    if (QuitAfterStep()) return true;

    // Step 3, timed: readings 0 and 1 frame the scan, then the test's start time goes back.
    MarkStepRunning(OuterScan);
    uint8_t testStart[3];
    std::copy(ClockTime0, ClockTime0 + 3, testStart);
    const auto putBackTestStart = [&] { std::copy(testStart, testStart + 3, ClockTime0); };
    CaptureClock(0);
    if (!ScanOuterArea(slot)) {
        StepFailed(slot, StepOuterScan, false);  // the scan analysed each failing read itself
        putBackTestStart();
        return false;
    }
    if (AbortFlag == 1) {
        putBackTestStart();
        return true;
    }
    MarkStepPassed(OuterScan);
    if (QuitAfterStep()) {
        putBackTestStart();
        return true;
    }
    CaptureClock(1);
    const int32_t start = ClockToSeconds(ClockDate0[0], ClockDate0[1],
                                         static_cast<uint16_t>(ClockDate0[3] << 8 | ClockDate0[2]),
                                         ClockTime0[0], ClockTime0[1], ClockTime0[2]);
    const int32_t end = ClockToSeconds(ClockDate1[0], ClockDate1[1],
                                       static_cast<uint16_t>(ClockDate1[3] << 8 | ClockDate1[2]),
                                       ClockTime1[0], ClockTime1[1], ClockTime1[2]);
    const auto seconds = static_cast<int32_t>(static_cast<double>(end) - static_cast<double>(start));
    EstimateMinutes = EstimateComprehensiveMinutes(LbaSectors, seconds);
    putBackTestStart();

    // Step 4.
    MarkStepRunning(InnerScan);
    if (!ScanInnerArea(slot)) return StepFailed(slot, StepInnerScan, false);
    if (AbortFlag == 1) return true;
    MarkStepPassed(InnerScan);
    if (QuitAfterStep()) return true;

    // Step 5.
    MarkStepRunning(SeekTest);
    if (!RandomSeekTest(slot)) return StepFailed(slot, StepSeekTest, false);
    if (AbortFlag == 1) return true;
    MarkStepPassed(SeekTest);
    if (QuitAfterStep()) return true;

    // Step 6.
    MarkStepRunning(QuickPostSmart);
    SmartStatus = PostSmartCheck(slot);
    if (PostSmartFailed(SmartStatus)) return StepFailed(slot, StepQuickPostSmart, true);
    MarkStepPassed(QuickPostSmart);
    if (QuitAfterStep()) return true;
    CaptureClock(1);
    return true;
}
