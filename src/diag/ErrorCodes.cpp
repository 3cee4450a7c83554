/*
 * Turns a finished test into a pass flag, a group and detail pair, and a change to CZelk's
 * BadBlockWarning, then stores the result in DriveResult. RecordQuickTestCode and
 * RecordComprehensiveTestCode both go through RecordTestCode. It calls DecideErrorCode, applies
 * the warning change, and only then calls RecordErrorCode, which reads the updated warning to
 * choose ResultFlag. On the failed path, FailureDetail first looks up a fixed table of categories
 * and falls back on the step only when the category is not listed.
 */
#include "diag/ErrorCodes.h"

#include <cstdio>

#include "app/Zelk.h"
#include "diag/Outcome.h"

namespace {

// Post-SMART results that carry their own detail.
constexpr uint8_t SmartErrorLogEntry = 0x30;
constexpr uint8_t SmartAttributeAtThreshold = 0x31;

// Categories that name their detail whatever the step.
struct OutcomeDetail {
    uint8_t Outcome;
    uint8_t Detail;
};
// This table is searched before the step is considered, so these categories give the same detail
// at any step. OutcomeSenseFailed gives 99h.
constexpr OutcomeDetail OutcomeDetails[] = {
    {OutcomeDeviceTimeout, DetailDeviceTimeout},   {OutcomeHardwareError, DetailHardwareError},
    {OutcomeSenseFailed, DetailUnclassified},      {OutcomeBadBlockLimit, DetailTooManyBadBlocks},
    {OutcomeBufferMismatch, DetailBufferMismatch},
};

// Status 31h gives detail 31h and status 30h gives 30h. Any other status gives the generic
// Post-SMART detail 07h.
uint8_t PostSmartDetail(uint8_t smartStatus) {
    if (smartStatus == SmartAttributeAtThreshold) return DetailSmartThreshold;
    if (smartStatus == SmartErrorLogEntry) return DetailSmartErrorLog;
    return DetailPostSmart;
}

// The interactive mode restores one bad block of a QUICK TEST and up to four of a COMPREHENSIVE
// TEST; the batch modes restore nothing.
constexpr uint8_t QuickRestorableMax = 1;
constexpr uint8_t CompRestorableMax = 4;

CodeDecision Passed(uint8_t group) { return {1, group, DetailNoError, WarningKeep}; }
CodeDecision TooMany(uint8_t group) { return {0, group, DetailTooManyBadBlocks, WarningKeep}; }

}  // namespace

// For example, a QUICK TEST with Outcome OutcomeNone stopped at StepBufferTest gives 08h. The same
// test with OutcomeBufferMismatch gives 03h whatever the step.
uint8_t FailureDetail(TestKind test, uint8_t outcome, uint8_t stepCode, uint8_t smartStatus) {
    for (const OutcomeDetail& row : OutcomeDetails)
        if (row.Outcome == outcome) return row.Detail;
    // OutcomeUnclassified, and OutcomeNone (see the header): by the step.
    if (test == TestQuick) {
        if (stepCode == StepPreSmart) return DetailPreSmart;
        if (stepCode == StepBufferTest) return DetailBufferTest;
        if (stepCode == StepQuickPostSmart) return PostSmartDetail(smartStatus);
    } else if (stepCode == StepCompPostSmart) {
        return PostSmartDetail(smartStatus);
    }
    return DetailUnclassified;
}

CodeDecision DecideErrorCode(const CodeRuleInput& in) {
    const bool quick = in.Test == TestQuick;
    const uint8_t passGroup = quick ? GroupQuickPass : GroupCompPass;
    const uint8_t failGroup = quick ? GroupQuickFail : GroupCompFail;
    // A failed runner always gets the fail group and keeps the warning unchanged, whatever the
    // bad-block count.
    if (!in.Result)
        return {0, failGroup, FailureDetail(in.Test, in.Outcome, in.StepCode, in.SmartStatus), WarningKeep};

    const uint8_t count = in.BadBlockCount;
    if (quick) {
        if (count == 0) return Passed(GroupQuickPass);
        // An interactive QUICK TEST with 1 bad block gives D2h/02h with pass flag 1 and sets the
        // warning. With 2 bad blocks, or in batch mode, it gives A1h/01h.
        if (!in.Interactive || count > QuickRestorableMax) return TooMany(GroupQuickFail);
        return {1, GroupQuickBadBlocks, DetailRestorableBadBlocks, WarningSet};
    }
    // COMPREHENSIVE TEST: every outcome but the restorable one clears the warning. After a
    // restoration (warning already 1) any new bad block fails the test.
    CodeDecision d;
    if (count == 0)
        d = Passed(passGroup);
    else if (!in.Interactive || in.BadBlockWarning == 1 || count > CompRestorableMax)
        d = TooMany(failGroup);
    else
        return {1, GroupCompBadBlocks, DetailRestorableBadBlocks, WarningSet};
    // The clear applies to both the pass and the too-many results.
    d.Warning = WarningClear;
    return d;
}

// Needs Model to hold at least 11 characters and Serial at least 20. For example, Serial[17..19]
// of "987" sums to 9+8+7 = 24, which prints as "24", so suffix[1] is '4'. A sum below 10 uses its
// only digit.
void ComputeCodeSuffix(const char* model, const char* serial, char suffix[2]) {
    suffix[0] = model[10];
    uint8_t sum = 0;
    for (int i = 17; i <= 19; ++i) sum = static_cast<uint8_t>(sum + (static_cast<uint8_t>(serial[i]) - 0x30));
    char digits[4];
    std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(sum));
    suffix[1] = sum < 10 ? digits[0] : digits[1];
}

void CZelk::RecordErrorCode(int slot, uint8_t passFlag, uint8_t group, uint8_t detail) {
    DriveResult& r = DriveResults[slot];
    // Group E2h with detail 02h gives the code word E202h.
    r.ErrorCode = static_cast<uint16_t>(group << 8 | detail);
    // A set warning overrides the pass flag, and the result is shown as DONE.
    if (BadBlockWarning == 1)
        r.ResultFlag = ResultBadBlocksPending;
    else
        r.ResultFlag = passFlag == 1 ? ResultPass : ResultFail;
    ComputeCodeSuffix(r.Model, r.Serial, r.CodeSuffix);
}

bool CZelk::RecordTestCode(int slot, TestKind test, bool result, bool interactive) {
    const DriveResult& r = DriveResults[slot];
    const CodeDecision d = DecideErrorCode(
        {test, interactive, result, r.BadBlockCount, BadBlockWarning, Outcome, r.StepCode, SmartStatus});
    // The warning is updated before RecordErrorCode runs because RecordErrorCode reads
    // BadBlockWarning to choose ResultFlag.
    if (d.Warning == WarningSet) BadBlockWarning = 1;
    if (d.Warning == WarningClear) BadBlockWarning = 0;
    RecordErrorCode(slot, d.PassFlag, d.Group, d.Detail);
    return d.PassFlag == 1;
}

bool CZelk::RecordQuickTestCode(int slot, bool result, bool interactive) {
    return RecordTestCode(slot, TestQuick, result, interactive);
}

bool CZelk::RecordComprehensiveTestCode(int slot, bool result, bool interactive) {
    return RecordTestCode(slot, TestComprehensive, result, interactive);
}
