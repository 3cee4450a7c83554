// After a QUICK TEST in the interactive mode: the code, the times, the log record, and the chain
// of result dialogs (restore bad blocks, offer the COMPREHENSIVE TEST, the closing verdict). Each
// code is recorded before the dialog that shows it; each test's report object is handed over
// with its log record (SaveOrReport), before the dialogs that wait for a key.
#include "app/OutcomeDialogs.h"
#include "app/Zelk.h"

bool CZelk::ShowOutcome(int slot, uint8_t dialog) {
    const OutcomeDialogText& text = TextOf(static_cast<OutcomeDialog>(dialog));
    const DriveResult& record = DriveResults[slot];
    return ResultDialog(7, 0, text.Colour, text.Colour, text.Title, text.LineCount, text.Lines, text.Ask,
                        text.Info == OutcomeInfo::Code, text.Info == OutcomeInfo::Model, text.InfoRow,
                        record.Model, record.ErrorCode, record.CodeSuffix, text.Info == OutcomeInfo::Minutes,
                        static_cast<int16_t>(EstimateMinutes)) == 1;
}

bool CZelk::SaveOrReport(int slot, uint8_t failGroup) {
    const ReportedTest test = failGroup == GroupQuickFail  ? ReportedTest::Quick
                              : failGroup == GroupCompFail ? ReportedTest::Comprehensive
                                                           : ReportedTest::Restoration;
    const bool saved = SaveTestLog(slot);
    if (!saved) RecordErrorCode(slot, 0, failGroup, DetailLogSaveFailed);
    ReportTest(slot, test);
    if (!saved) ShowOutcome(slot, static_cast<uint8_t>(OutcomeDialog::LogFailed));
    return saved;
}

void CZelk::AfterQuickTest(int slot, bool result) {
    using enum OutcomeDialog;
    auto show = [&](OutcomeDialog dialog) { return ShowOutcome(slot, static_cast<uint8_t>(dialog)); };

    const bool passed = RecordQuickTestCode(slot, result, true);
    StoreQuickTimes(slot);
    if (!SaveOrReport(slot, GroupQuickFail)) return;

    if (BadBlockWarning == 1 && passed) {
        if (!show(QuickBadBlocks)) {
            show(Reinstall);
            return;
        }
        if (!RestoreBadBlocks(slot)) {
            RecordErrorCode(slot, 0, GroupQuickRestoreFailed, DetailRestoreFailed);
            show(RestoreFailed);
            SaveOrReport(slot, GroupQuickRestoreFailed);
            return;
        }
        ClearTestCounters(slot);
        if (!show(RestoredOfferComp)) {
            RecordErrorCode(slot, 1, GroupQuickRestored, DetailRestored);
            show(RestoredQuickOnly);
            SaveOrReport(slot, GroupQuickRestoreFailed);
            return;
        }
        ReportTest(slot, ReportedTest::Restoration);  // no code of its own: the chain goes on
        AfterComprehensiveTest(slot, true);
        return;
    }
    if (passed) {
        if (!show(QuickPassOfferComp)) {
            show(QuickPassOnly);
            return;
        }
        ClearTestCounters(slot);
        AfterComprehensiveTest(slot, false);
        return;
    }
    show(QuickFailed);
}

// Runs the COMPREHENSIVE TEST, then its part of the chain.
void CZelk::AfterComprehensiveTest(int slot, bool afterRestore) {
    using enum OutcomeDialog;
    auto show = [&](OutcomeDialog dialog) { return ShowOutcome(slot, static_cast<uint8_t>(dialog)); };

    const bool result = RunComprehensiveTest(slot);
    if (AbortFlag == 1) {
        ReportTest(slot, ReportedTest::Comprehensive);
        return;
    }
    const bool passed = RecordComprehensiveTestCode(slot, result, true);
    StoreCompTimes(slot);
    if (!SaveOrReport(slot, GroupCompFail)) return;

    if (BadBlockWarning == 1 && passed) {
        if (!show(CompBadBlocks)) {
            show(Reinstall);
            return;
        }
        if (RestoreBadBlocks(slot)) {
            ClearTestCounters(slot);
            RecordErrorCode(slot, 1, GroupCompRestored, DetailRestored);
            show(CompRestored);
        } else {
            RecordErrorCode(slot, 0, GroupCompRestoreFailed, DetailRestoreFailed);
            show(RestoreFailed);
        }
        SaveOrReport(slot, GroupCompRestoreFailed);
        return;
    }
    if (passed) {
        show(afterRestore ? CompPassAfterRestore : CompPass);
        return;
    }
    show(CompFailed);
}
