/*
 * Checks how error codes are decided and recorded. A table of CodeRuleInput cases goes through
 * DecideErrorCode; ComputeCodeSuffix turns the last three serial characters into a check digit;
 * and CZelk's Record* methods write the code word, result flag and suffix into a DriveResult. The
 * fixture points CZelk at a vector of four records and fills in record 2's model and serial, so
 * each test reads its results back from that record. In the recorded tests the code word is the
 * group in the high byte and the detail in the low byte: 0xA1 and 0x08 give 0xA108.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <vector>

#include "app/Zelk.h"
#include "diag/ErrorCodes.h"
#include "diag/Outcome.h"

namespace {

// Name becomes the gtest test name, so it must be unique and made only of letters, digits and
// underscores.
struct RuleCase {
    const char* Name;
    CodeRuleInput In;
    uint8_t PassFlag, Group, Detail;
    WarningChange Warning;
};
// Makes gtest print the case name on a failure instead of the bytes of the struct.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.Name; }

// Gives the mode field of CodeRuleInput a readable name in the table below.
constexpr bool Interactive = true, Batch = false;

// Test, mode, result, bad blocks, warning, Outcome, StepCode, SmartStatus.
const RuleCase RuleCases[] = {
    {"QuickCleanPass", {TestQuick, Interactive, true, 0, 0, OutcomeNone, 0, 1}, 1, 0xA0, 0x00, WarningKeep},
    {"QuickBufferTestUnclassified",
     {TestQuick, Interactive, false, 0, 0, OutcomeUnclassified, 2, 1},
     0,
     0xA1,
     0x08,
     WarningKeep},
    {"QuickPostSmart31",
     {TestQuick, Interactive, false, 0, 0, OutcomeUnclassified, 6, 0x31},
     0,
     0xA1,
     0x31,
     WarningKeep},
    {"QuickPostSmart30",
     {TestQuick, Batch, false, 0, 0, OutcomeUnclassified, 6, 0x30},
     0,
     0xA1,
     0x30,
     WarningKeep},
    {"QuickPostSmartThreshold",
     {TestQuick, Batch, false, 0, 0, OutcomeUnclassified, 6, 3},
     0,
     0xA1,
     0x07,
     WarningKeep},
    {"QuickPreSmart", {TestQuick, Batch, false, 0, 0, OutcomeUnclassified, 1, 3}, 0, 0xA1, 0x06, WarningKeep},
    {"QuickScanUnclassified",
     {TestQuick, Batch, false, 0, 0, OutcomeUnclassified, 4, 1},
     0,
     0xA1,
     0x99,
     WarningKeep},
    {"QuickDeviceTimeout",
     {TestQuick, Batch, false, 0, 0, OutcomeDeviceTimeout, 3, 1},
     0,
     0xA1,
     0x04,
     WarningKeep},
    {"QuickHardware",
     {TestQuick, Batch, false, 0, 0, OutcomeHardwareError, 5, 1},
     0,
     0xA1,
     0x05,
     WarningKeep},
    {"QuickSenseFailed",
     {TestQuick, Batch, false, 0, 0, OutcomeSenseFailed, 1, 3},
     0,
     0xA1,
     0x99,
     WarningKeep},
    {"QuickLimit", {TestQuick, Batch, false, 10, 0, OutcomeBadBlockLimit, 3, 1}, 0, 0xA1, 0x01, WarningKeep},
    {"QuickMismatch",
     {TestQuick, Batch, false, 1, 0, OutcomeBufferMismatch, 2, 1},
     0,
     0xA1,
     0x03,
     WarningKeep},
    {"QuickOneBadBlockInteractive",
     {TestQuick, Interactive, true, 1, 0, OutcomeNone, 0, 1},
     1,
     0xD2,
     0x02,
     WarningSet},
    {"QuickOneBadBlockBatch", {TestQuick, Batch, true, 1, 0, OutcomeNone, 0, 1}, 0, 0xA1, 0x01, WarningKeep},
    {"QuickTwoBadBlocksInteractive",
     {TestQuick, Interactive, true, 2, 0, OutcomeNone, 0, 1},
     0,
     0xA1,
     0x01,
     WarningKeep},
    // Failed with the category left at OutcomeNone: coded by the step it stopped at.
    {"QuickNonePreSmart", {TestQuick, Batch, false, 1, 0, OutcomeNone, 1, 3}, 0, 0xA1, 0x06, WarningKeep},
    {"QuickNoneBufferTest", {TestQuick, Batch, false, 1, 0, OutcomeNone, 2, 1}, 0, 0xA1, 0x08, WarningKeep},
    {"QuickNonePostSmart",
     {TestQuick, Interactive, false, 1, 0, OutcomeNone, 6, 0x31},
     0,
     0xA1,
     0x31,
     WarningKeep},
    {"CompNonePostSmart",
     {TestComprehensive, Batch, false, 1, 0, OutcomeNone, 8, 3},
     0,
     0xB1,
     0x07,
     WarningKeep},
    {"CompCleanPass",
     {TestComprehensive, Interactive, true, 0, 1, OutcomeNone, 0, 1},
     1,
     0xB0,
     0x00,
     WarningClear},
    {"CompScanUnclassified",
     {TestComprehensive, Interactive, false, 0, 0, OutcomeUnclassified, 7, 1},
     0,
     0xB1,
     0x99,
     WarningKeep},
    {"CompPostSmart31",
     {TestComprehensive, Batch, false, 0, 0, OutcomeUnclassified, 8, 0x31},
     0,
     0xB1,
     0x31,
     WarningKeep},
    // Step 6 is a QUICK TEST step: in a COMPREHENSIVE TEST it is no Post-SMART Check.
    {"CompStepSixIsNoPostSmart",
     {TestComprehensive, Batch, false, 0, 0, OutcomeUnclassified, 6, 0x31},
     0,
     0xB1,
     0x99,
     WarningKeep},
    {"CompFourBadBlocksInteractive",
     {TestComprehensive, Interactive, true, 4, 0, OutcomeNone, 0, 1},
     1,
     0xE2,
     0x02,
     WarningSet},
    {"CompOneBadBlockInteractive",
     {TestComprehensive, Interactive, true, 1, 0, OutcomeNone, 0, 1},
     1,
     0xE2,
     0x02,
     WarningSet},
    {"CompFiveBadBlocksInteractive",
     {TestComprehensive, Interactive, true, 5, 0, OutcomeNone, 0, 1},
     0,
     0xB1,
     0x01,
     WarningClear},
    {"CompBadBlockAfterRestore",
     {TestComprehensive, Interactive, true, 1, 1, OutcomeNone, 0, 1},
     0,
     0xB1,
     0x01,
     WarningClear},
    {"CompOneBadBlockBatch",
     {TestComprehensive, Batch, true, 1, 0, OutcomeNone, 0, 1},
     0,
     0xB1,
     0x01,
     WarningClear},
    {"CompFailureKeepsWarning",
     {TestComprehensive, Interactive, false, 0, 1, OutcomeHardwareError, 7, 1},
     0,
     0xB1,
     0x05,
     WarningKeep},
};

class CodeRule : public testing::TestWithParam<RuleCase> {};

// Every field of the decision is compared, so a case fails if even one output differs.
TEST_P(CodeRule, GivesGroupDetailPassFlagAndWarning) {
    const RuleCase& c = GetParam();
    const CodeDecision d = DecideErrorCode(c.In);
    EXPECT_EQ(d.PassFlag, c.PassFlag);
    EXPECT_EQ(d.Group, c.Group);
    EXPECT_EQ(d.Detail, c.Detail);
    EXPECT_EQ(d.Warning, c.Warning);
}

// The generator uses the Name field as the suffix of the test name, for example
// All/CodeRule.QuickCleanPass/0 becomes All/CodeRule.QuickCleanPass.
INSTANTIATE_TEST_SUITE_P(All, CodeRule, testing::ValuesIn(RuleCases),
                         [](const testing::TestParamInfo<RuleCase>& info) { return info.param.Name; });

// Serial characters 17..19 and the check digit they give.
struct SuffixCase {
    // Exactly three characters are copied from here, so the string must hold at least three.
    const char* Last3;
    char Digit;
};
void PrintTo(const SuffixCase& c, std::ostream* os) { *os << '"' << c.Last3 << '"'; }

class CheckDigit : public testing::TestWithParam<SuffixCase> {};

// Builds a 20-character serial from 17 fixed letters and the three characters under test. With
// digits the expected value is the units digit of their sum: "987" sums to 24 and gives '4', and
// "055" sums to 10 and gives '0'.
TEST_P(CheckDigit, IsTheUnitsOfTheSumOfTheLastThreeDigits) {
    char serial[21];
    std::memcpy(serial, "ABCDEFGHIJKLMNOPQ", 17);
    std::memcpy(serial + 17, GetParam().Last3, 3);
    serial[20] = 0;
    char suffix[2];
    // The first suffix character comes from the model: index 10 of "TALVERO TK1020AT-00A" is '1'.
    // The suffix is not NUL-terminated, so only its two characters are compared.
    ComputeCodeSuffix("TALVERO TK1020AT-00A", serial, suffix);
    EXPECT_EQ(suffix[0], '1');  // Model[10]
    EXPECT_EQ(suffix[1], GetParam().Digit);
}

INSTANTIATE_TEST_SUITE_P(All, CheckDigit,
                         testing::Values(SuffixCase{"987", '4'}, SuffixCase{"000", '0'},
                                         SuffixCase{"999", '7'}, SuffixCase{"009", '9'},
                                         SuffixCase{"055", '0'},
                                         // Blanks count -16 each: 3 x -16 mod 256 = 208, second digit.
                                         SuffixCase{"   ", '0'}));

class RecordedCode : public testing::Test {
protected:
    // The serial is right-aligned in 20 characters, so it ends in "987", which gives check digit
    // '4'. Index 10 of the padded model is also '4'.
    void SetUp() override {
        Zelk.DriveResults = Records.data();
        DriveResult& r = Records[2];
        std::snprintf(r.Model, sizeof r.Model, "%-40s", "TALVERO TK4020AT-00A");
        std::snprintf(r.Serial, sizeof r.Serial, "%20s", "Y1234567987");
    }
    // Only DriveResults is set up. No buffers are allocated, because these tests only record
    // codes.
    CZelk Zelk;
    std::vector<DriveResult> Records = std::vector<DriveResult>(4);
};

// A pass flag of 0 gives ResultFail. The same record is then written again with a pass flag of 1,
// and its flag becomes ResultPass.
TEST_F(RecordedCode, WritesWordFlagAndSuffix) {
    Zelk.RecordErrorCode(2, 0, GroupQuickFail, DetailBufferTest);
    EXPECT_EQ(Records[2].ErrorCode, 0xA108);
    EXPECT_EQ(Records[2].ResultFlag, ResultFail);
    EXPECT_EQ(Records[2].CodeSuffix[0], '4');  // Model[10]
    EXPECT_EQ(Records[2].CodeSuffix[1], '4');
    Zelk.RecordErrorCode(2, 1, GroupQuickPass, DetailNoError);
    EXPECT_EQ(Records[2].ResultFlag, ResultPass);
}

// When BadBlockWarning is set, the flag becomes ResultBadBlocksPending even though the pass flag
// is 0. The code word is still written as usual (0xD111).
TEST_F(RecordedCode, WarningMakesTheFlagPendingWhateverThePassFlag) {
    Zelk.BadBlockWarning = 1;
    Zelk.RecordErrorCode(2, 0, GroupQuickRestoreFailed, DetailRestoreFailed);
    EXPECT_EQ(Records[2].ErrorCode, 0xD111);
    EXPECT_EQ(Records[2].ResultFlag, ResultBadBlocksPending);
}

// BadBlockWarning is reset between the two calls, so the batch result does not inherit the warning
// that the interactive call set.
TEST_F(RecordedCode, QuickOneBadBlockIsD202InteractiveAndA101InBatch) {
    Records[2].BadBlockCount = 1;
    EXPECT_TRUE(Zelk.RecordQuickTestCode(2, true, true));
    EXPECT_EQ(Records[2].ErrorCode, 0xD202);
    EXPECT_EQ(Zelk.BadBlockWarning, 1);
    EXPECT_EQ(Records[2].ResultFlag, ResultBadBlocksPending);

    Zelk.BadBlockWarning = 0;
    EXPECT_FALSE(Zelk.RecordQuickTestCode(2, true, false));
    EXPECT_EQ(Records[2].ErrorCode, 0xA101);
    EXPECT_EQ(Records[2].ResultFlag, ResultFail);
}

// The limit lies between four and five blocks: four still pass with the warning (E202), and five
// fail with B101.
TEST_F(RecordedCode, ComprehensiveFourBadBlocksIsE202AndFiveIsB101) {
    Records[2].BadBlockCount = 4;
    EXPECT_TRUE(Zelk.RecordComprehensiveTestCode(2, true, true));
    EXPECT_EQ(Records[2].ErrorCode, 0xE202);
    EXPECT_EQ(Zelk.BadBlockWarning, 1);

    Zelk.BadBlockWarning = 0;
    Records[2].BadBlockCount = 5;
    EXPECT_FALSE(Zelk.RecordComprehensiveTestCode(2, true, true));
    EXPECT_EQ(Records[2].ErrorCode, 0xB101);
    EXPECT_EQ(Records[2].ResultFlag, ResultFail);
}

// The failure detail comes from the CZelk members Outcome and SmartStatus and from the record's
// StepCode. The Post-SMART step with status 0x31 gives A131. At the whole-area scan step the same
// members give the unclassified detail 0x99, and SmartStatus plays no part.
TEST_F(RecordedCode, FailuresUseTheSharedMembers) {
    Zelk.Outcome = OutcomeUnclassified;
    Zelk.SmartStatus = 0x31;
    Records[2].StepCode = StepQuickPostSmart;
    EXPECT_FALSE(Zelk.RecordQuickTestCode(2, false, true));
    EXPECT_EQ(Records[2].ErrorCode, 0xA131);

    Records[2].StepCode = StepAllScan;
    EXPECT_FALSE(Zelk.RecordComprehensiveTestCode(2, false, false));
    EXPECT_EQ(Records[2].ErrorCode, 0xB199);
}

}  // namespace
