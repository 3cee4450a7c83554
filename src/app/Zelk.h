// CZelk: the application object. The toolkit, identification, SMART and error-log readers are
// its bases over one shared CAta; the tests, runners, logs and modes are its own operations.
#pragma once

#include <cstdint>
#include <memory>

#include "app/DriveResult.h"
#include "app/TestJournal.h"
#include "diag/DrvInfo.h"
#include "diag/ErrorCodes.h"
#include "diag/Outcome.h"
#include "diag/Runner.h"
#include "diag/SmartCheck.h"
#include "ident/Ident.h"
#include "report/ReportRun.h"
#include "smart/Smart.h"
#include "ui/DispCtl.h"

class CZelk : public CDispCtl, public CIdent, public CSmart, public CDrvInfo {
public:
    // Own members (a global object starts them at zero; so does every test's object).
    DriveResult* DriveResults = nullptr;
    uint8_t AbortFlag = 0;
    uint8_t SmartStatus = 0;
    uint8_t Outcome = 0;
    uint8_t BadBlockWarning = 0;
    uint16_t EstimateMinutes = 0;
    uint8_t ClockDate0[4] = {}, ClockDate1[4] = {}, ClockDate2[4] = {};
    uint8_t ClockTime0[3] = {}, ClockTime1[3] = {}, ClockTime2[3] = {};
    // For the run report: what the test under way did, and what the report keeps across the run.
    TestJournal Journal;
    report::ReportRun ReportRun;

    // ---- records and durations (app/) ----
    void ClearTestCounters(int slot);
    void ClearTestTimes(int slot);
    // Start, end and duration of the test just run, from clock readings 0 (start) and 1 (end).
    void StoreQuickTimes(int slot);
    void StoreCompTimes(int slot);
    // TotalElapsed = QuickElapsed + CompElapsed (when the log record is built).
    void StoreTotalElapsed(int slot);
    // One hex digit per position: A tested, 1 present but untested, 0 absent or not supported.
    uint16_t ComputeSlotMap() const;
    // The buffers or the records could not be obtained: message on a cleared screen, then the
    // process ends with exit code 1 - or, in the exit-code batch mode, returns 246 for the mode to
    // hand back to the entry.
    int InsufficientMemory(bool exitCodeMode);

    // ---- identification and drive scan (ident/) ----
    // One summary line per position. The longest line is the second form of a supported drive
    // outside the narrow-model families: 72 characters, one more than the list header.
    static constexpr int SummaryLineLength = 72;
    char SummaryLines[4][SummaryLineLength + 1] = {};
    uint8_t MakerDriveCount = 0;  // positions found KindSupported or KindNotSupported
    uint8_t OtherDriveCount = 0;  // positions found KindOtherSupplier
    // Software reset of the slot's channel and the wait for the drive; false: not ready.
    bool ResetDrive(int slot);
    // IDENTIFY and classification; false only when IDENTIFY failed. Both poll for the quit key
    // and set AbortFlag when the user confirms.
    bool IdentifyDrive(int slot);
    // The interactive scan of positions 0..3 with its progress panel; starts from the initial
    // lines and zero counts, runs with a 2-second time-out. Returns false when the
    // user confirmed a quit during it: the scan stopped there (that position and the ones after
    // it are left absent) and AbortFlag is 1; the mode should end.
    bool ScanDrives();
    // One position's steps (drop a waiting key, reset unless skipped, identify, classify, copy
    // the texts, count, build the first-form line). False when the user confirmed a quit.
    bool ScanPosition(int slot, bool withReset = true);
    // "  Drive n: None" padded with blanks to 71 characters, for all four positions.
    void ResetSummaryLines();
    // The slot's line in the first form (after the scan) or with STATUS and CODE filled (after a
    // test); widths by the FamilyCode CIdent holds.
    void BuildSummaryLine(int slot, bool withResult);

    // ---- quit poll (app/) ----
    // F10 with "Are you sure you want to quit?": 1 when confirmed. Any other waiting key is
    // consumed; the screen is as before afterwards.
    uint8_t PollQuitRequest();
    // The status row's Yes/No keys and "Are you sure you want to quit?"; true on Yes.
    bool ConfirmQuit();

    // ---- tests, analysis, restoration (diag/) ----
    bool BufferWriteReadTest(int slot);
    bool ScanOuterArea(int slot);
    bool ScanInnerArea(int slot);
    bool ScanAllArea(int slot);
    bool RandomSeekTest(int slot);
    bool AnalyseCommandError(int slot);
    // Empties the slot's bad-block list: each test lists (and is limited by) its own blocks.
    void StartBadBlockList(int slot);
    void CaptureErrorRegs(int slot, RegisterCapture& entry, bool readBack);
    bool RestoreBadBlocks(int slot);

    // ---- SMART checks (diag/) ----
    SmartCheckResult PreSmartCheck(int slot);
    SmartCheckResult PostSmartCheck(int slot);

    // ---- runners and error codes (diag/) ----
    // The one mapping from a finished test's result to its code, used by every run mode: records
    // the code (RecordErrorCode) and returns whether the test counts as passed after the rule.
    bool RecordQuickTestCode(int slot, bool result, bool interactive);
    bool RecordComprehensiveTestCode(int slot, bool result, bool interactive);
    bool RecordTestCode(int slot, TestKind test, bool result, bool interactive);
    // The only writer of ErrorCode, ResultFlag and CodeSuffix.
    void RecordErrorCode(int slot, uint8_t passFlag, uint8_t group, uint8_t detail);
    // The test runners: true = passed, or the user quit (AbortFlag 1); false = StepCode and
    // Outcome say where and why the test failed. The caller records the code.
    void ShowDriveInfo(int slot);
    bool RunQuickTest(int slot);
    bool RunComprehensiveTest(int slot);
    bool QuitAfterStep();                                   // the quit poll after a passed step
    // The checklist: the step's label while it runs, and its mark once it passed (noted in Journal).
    void MarkStepRunning(const TestStep& step);
    void MarkStepPassed(const TestStep& step);
    bool StepFailed(int slot, uint8_t step, bool analyse);  // end reading, StepCode; false

    // ---- test log and clock (log/) ----
    bool SaveTestLog(int slot);
    bool SaveLogToLogPage(int slot);
    bool SaveLogToReservedArea(int slot);
    bool EnableVendorCommands(int slot);
    bool WriteLogPage(int slot, uint8_t page);  // true = the command FAILED
    bool ReadLogPage(int slot, uint8_t page);   // true = the command FAILED
    bool ReadSenseData(int slot);               // true = one sector of sense data in ReadBuffer
    bool SetFeatures(int slot, uint8_t feature, uint8_t count);
    void UpdateSlotMap(int slot);
    void CaptureClock(int which);
    static uint8_t DecodeBcd(uint8_t bcd);
    // Seconds since 1 January 1970 of a captured date and time (BCD as captured; yearWord is
    // century << 8 | year, the capture's last two date bytes read as a little-endian word).
    static int32_t ClockToSeconds(uint8_t day, uint8_t month, uint16_t yearWord, uint8_t hours,
                                  uint8_t minutes, uint8_t seconds);

    // ---- run report (report/) ----
    // Hands the object of the test that just ended on `slot` to the PC's report, if it keeps one
    // (ZELK_REPORT), and starts Journal afresh. Called once per ended test, abandoned ones too,
    // after its code is recorded and its log saved and before any dialog waits for a key.
    void ReportTest(int slot, ReportedTest test, int exitStatus = NoExitStatus);

    // ---- screens and run modes (app/) ----
    void ShowTitle();
    uint8_t ShowDisclaimer();  // 1 = "Agree", 0 = "Quit" or Esc
    static constexpr uint32_t ReadBufferBytes = 65536, WriteBufferBytes = 32768;
    // The sector buffers and the four zero-filled records of a run; false when memory ran out.
    bool PrepareRun();
    // Selects, clears and re-identifies the drive, then runs its QUICK TEST and gives its result;
    // false when the user abandoned it (the position then counts as untested).
    bool RunQuickTestOn(int slot, bool& result);
    // The interactive outcome chain after a QUICK TEST that ran to its end.
    void AfterQuickTest(int slot, bool result);
    void AfterComprehensiveTest(int slot, bool afterRestore);
    bool ShowOutcome(int slot, uint8_t dialog);
    // Saves the log; on failure records group/98h and shows LogFailed. True when saved.
    bool SaveOrReport(int slot, uint8_t failGroup);
    // The batch modes' steps.
    bool PrepareBatch(bool& quit);
    int RunBatchTests(char letter, bool summary);
    int ReportBatchLogFailure(uint8_t group, bool summary);
    void ShowBatchEndScreen();
    std::unique_ptr<DriveResult[]> RecordStore;  // what DriveResults points to once obtained
    int RunInteractive();
    int RunSummaryBatch(char runLetter);
    int RunExitCodeBatch(char modeLetter);
};
