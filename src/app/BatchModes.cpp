// The two command-line modes that test drive 0: the summary mode ("Q"/"C") ends on the drive
// list, the exit-code mode ("S" with "Q"/"C") reports only through the process exit code.
//
// Choices of ours, for script authors:
//  - The exit-code mode resets drive 0 before identifying it, as the other modes do, so a drive
//    left busy by an earlier run is still found; as there, identification alone decides whether a
//    drive is present.
//  - Positions 1 to 3 are never probed here and are recorded as absent, so the log record's map
//    of positions claims no drive that was not seen.
//  - A quit confirmed while drive 0 is being identified abandons the run like a quit during the
//    QUICK TEST (exit code 243), rather than reporting a missing drive.
#include "app/ModeScreens.h"
#include "app/OutcomeDialogs.h"
#include "app/Zelk.h"
#include "ui/Console.h"

namespace {

constexpr int ExitNoDrive = 240, ExitOtherSupplier = 241, ExitNotSupported = 242;
constexpr int ExitQuickAbandoned = 243, ExitCompAbandoned = 244;

bool IsComprehensive(char letter) { return letter == 'C' || letter == 'c'; }

}  // namespace

// What both modes do before testing: title, buffers and records, drive 0 identified and
// classified. False when memory ran out; `quit` is set when the user confirmed a quit meanwhile.
bool CZelk::PrepareBatch(bool& quit) {
    ShowTitle();
    if (!PrepareRun()) return false;
    for (int slot = 1; slot < 4; ++slot) DriveResults[slot].Kind = KindAbsent;
    ResetSummaryLines();
    MakerDriveCount = OtherDriveCount = 0;
    TimeoutSeconds = 2;
    quit = !ScanPosition(0, true);
    TimeoutSeconds = 60;
    return true;
}

// Runs the QUICK TEST (and with "C" the COMPREHENSIVE TEST) on drive 0 and records, times, saves
// and reports each result. Returns the exit code the exit-code mode reports.
int CZelk::RunBatchTests(char letter, bool summary) {
    Outcome = BadBlockWarning = AbortFlag = 0;
    EstimateMinutes = 0;
    modes::DrawWorkArea(*this);
    // A test that ends the run: its report object carries the exit-code mode's status.
    const auto ended = [&](ReportedTest test, int exitCode) {
        ReportTest(0, test, summary ? NoExitStatus : exitCode);
        return exitCode;
    };

    bool result = false;
    if (!RunQuickTestOn(0, result)) return ended(ReportedTest::Quick, ExitQuickAbandoned);
    bool passed = RecordQuickTestCode(0, result, false);
    StoreQuickTimes(0);
    if (!SaveTestLog(0)) return ReportBatchLogFailure(GroupQuickFail, summary);
    if (!passed) return ended(ReportedTest::Quick, DriveResults[0].ErrorCode & 0xFF);
    if (!IsComprehensive(letter)) return ended(ReportedTest::Quick, 0);
    ReportTest(0, ReportedTest::Quick);  // the run goes on

    ClearTestCounters(0);
    result = RunComprehensiveTest(0);
    if (AbortFlag == 1) return ended(ReportedTest::Comprehensive, ExitCompAbandoned);
    passed = RecordComprehensiveTestCode(0, result, false);
    StoreCompTimes(0);
    if (!SaveTestLog(0)) return ReportBatchLogFailure(GroupCompFail, summary);
    return ended(ReportedTest::Comprehensive, passed ? 0 : DriveResults[0].ErrorCode & 0xFF);
}

int CZelk::ReportBatchLogFailure(uint8_t group, bool summary) {
    RecordErrorCode(0, 0, group, DetailLogSaveFailed);
    ReportTest(0, group == GroupQuickFail ? ReportedTest::Quick : ReportedTest::Comprehensive,
               summary ? NoExitStatus : DetailLogSaveFailed);
    if (summary) ShowOutcome(0, static_cast<uint8_t>(OutcomeDialog::LogFailed));
    return DetailLogSaveFailed;
}

int CZelk::RunExitCodeBatch(char modeLetter) {
    bool quit = false;
    if (!PrepareBatch(quit)) return InsufficientMemory(true);
    int exitCode = ExitQuickAbandoned;
    if (!quit) switch (DriveResults[0].Kind) {
            case KindSupported:
                exitCode = RunBatchTests(modeLetter, false);
                break;
            case KindOtherSupplier:
                exitCode = ExitOtherSupplier;
                break;
            case KindNotSupported:
                exitCode = ExitNotSupported;
                break;
            default:
                exitCode = ExitNoDrive;
                break;
        }
    FreeBuffers();
    return exitCode;
}

int CZelk::RunSummaryBatch(char runLetter) {
    bool quit = false;
    if (!PrepareBatch(quit)) InsufficientMemory(false);
    if (!quit) switch (DriveResults[0].Kind) {
            case KindSupported: {
                const int exitCode = RunBatchTests(runLetter, true);
                if (exitCode != ExitQuickAbandoned && exitCode != ExitCompAbandoned) ShowBatchEndScreen();
                break;
            }
            case KindOtherSupplier:
                modes::ShowErrorBox(*this, modes::OtherSupplierText);
                break;
            case KindNotSupported:
                modes::ShowNotSupportedBox(*this);
                break;
            default:
                modes::ShowNoDriveWarning(*this);
                break;
        }
    FreeBuffers();
    return 0;
}

// The drive list with drive 0's result; ends on Enter or Esc.
void CZelk::ShowBatchEndScreen() {
    modes::FlushKeys();
    BuildSummaryLine(0, true);
    Outcome = BadBlockWarning = AbortFlag = 0;
    EstimateMinutes = 0;
    modes::DrawWorkArea(*this);
    modes::StatusText(2, "Press any key to exit.", 0x74);
    DrawBox(2, 7, 78, 9, 3, 1, 0, 0, 14, "HDD System Configuration", 0, 1, 0);
    DrawBox(10, 17, 61, 6, 2, 0, 0, 1, 0, nullptr, 0, 1, 0);
    SetTextAttr(0x20);
    GotoXY(13, 18);
    PrintF("%d TALVERO HDD(s) and %d HDD(s) (Other Supplier)", MakerDriveCount, OtherDriveCount);
    GotoXY(13, 19);
    PutText("are connected to your system.  ");
    GotoXY(13, 20);
    PutText("The test result had been saved automatically.");
    SetTextAttr(0x24);
    GotoXY(15, 18);
    PutText("TALVERO");
    modes::ChooseDrive(*this);
}
