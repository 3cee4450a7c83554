#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../app/TypingFixture.h"
#include "../support/SimFixture.h"
#include "app/Zelk.h"
#include "diag/Outcome.h"
#include "platform/KeyCodes.h"

namespace {

using platform::KeyEvent;

using platform::keys::Enter;
using platform::keys::F10;

// The BIOS keyboard of these tests: a buffer, and a hook that runs at every look at it, so that
// keys can arrive at a chosen moment of a test (for example while a given step is running).
class HookedKeyboard : public platform::Keyboard {
public:
    std::deque<KeyEvent> Buffer;
    std::function<void()> OnLook;

    KeyEvent Peek() override {
        if (OnLook) OnLook();
        return Buffer.empty() ? 0 : Buffer.front();
    }
    KeyEvent Read() override {
        if (OnLook) OnLook();
        if (Buffer.empty()) {
            ADD_FAILURE() << "a key was awaited and none was typed";
            return platform::keys::Esc;
        }
        KeyEvent key = Buffer.front();
        Buffer.pop_front();
        return key;
    }
};

// A supported drive of a family without the Post-SMART attribute and log checks.
constexpr const char* HealthyDrive = R"(
[[drive]]
slot = 0
model = "TALVERO TK2020AT-00A"
serial = "         Y1234567987"
firmware = "AB123C"
sectors = 20000000
timing = "zero"
)";

class Runner : public testing::Test {
protected:
    std::unique_ptr<simtest::SimFixture> Sim;
    HookedKeyboard Keys;
    CZelk Zelk;
    std::vector<DriveResult> Records = std::vector<DriveResult>(4);

    void Boot(const std::string& drives) {
        // The clock starts at 09:30:00 (the fixture's fixed clock).
        Sim = std::make_unique<simtest::SimFixture>(drives);
        platform::Machine machine = Sim->Pc().Machine();
        machine.Keys = &Keys;
        platform::Install(machine);
        if (Zelk.BuffersAllocated == 0) {
            ASSERT_TRUE(Zelk.AllocBuffers(65536, 32768));
        }
        Zelk.DriveResults = Records.data();
        ASSERT_TRUE(Zelk.IdentifyDrive(0));
        DriveResult& r = Records[0];
        std::memcpy(r.Model, Zelk.CIdent::Model, sizeof r.Model);
        std::memcpy(r.Serial, Zelk.CIdent::Serial, sizeof r.Serial);
        std::memcpy(r.Firmware, Zelk.CIdent::Firmware, sizeof r.Firmware);
        r.Kind = KindSupported;
        r.Tested = 1;
        // Marks to tell whether an end reading was taken.
        std::memset(Zelk.ClockTime1, 0xEE, sizeof Zelk.ClockTime1);
    }

    platform::TextScreen& Screen() { return Sim->Pc().Screen(); }
    const platform::Cell& At(int column, int row) { return Screen().At(column, row); }
    bool Running(int row) { return At(18, row).Attr == 0xAF; }
    bool Passed(int row) { return At(15, row).Char == 'o' && At(18, row).Attr == 0x20; }
    int FilledCells(int row) {
        int filled = 0;
        for (int column = 15; column <= 65; ++column) filled += At(column, row).Attr == 0x99;
        return filled;
    }
    bool EndReadingTaken() { return Zelk.ClockTime1[0] != 0xEE; }

    // F10 and then Enter on the quit confirmation ("Yes" is selected first), typed once `when` holds.
    void QuitWhen(std::function<bool()> when) {
        Keys.OnLook = [this, when, sent = false]() mutable {
            if (!sent && when()) {
                Keys.Buffer.insert(Keys.Buffer.end(), {F10, Enter});
                sent = true;
            }
        };
    }
};

// A drive of a family whose model stands three columns further right on the panel.
constexpr const char* NarrowFamilyDrive = R"(
[[drive]]
slot = 0
model = "TALVERO TN60120AY-XYZ5"
serial = "         Y1234567987"
firmware = "AB123C45"
sectors = 20000000
timing = "zero"
)";

constexpr int QuickRows[] = {12, 13, 14, 15, 16, 17};

TEST_F(Runner, DriveInfoPanelPlacesTheModelByFamily) {
    Boot(HealthyDrive);
    Zelk.ShowDriveInfo(0);
    EXPECT_EQ(Sim->Row(7).substr(36, 35), "Model Number : TALVERO TK2020AT-00A");
    Boot(NarrowFamilyDrive);
    Zelk.ShowDriveInfo(0);
    EXPECT_EQ(Sim->Row(7).substr(39, 35), "Model Number : TALVERO TN60120AY-XY");  // cut after 20
    EXPECT_EQ(Sim->Row(8).substr(11, 27), "Serial Number:  Y1234567987");  // leading blanks skipped, %12s
    EXPECT_EQ(Sim->Row(8).substr(39, 23), "Firmware Rev.: AB123C45");
    EXPECT_EQ(Sim->Attrs(7).substr(2 * 11, 4), "7878");
    EXPECT_EQ(Sim->Attrs(7).substr(2 * 26, 2), "71");  // the slot number
    uitest::ExpectGoldenScreen(Screen(), "drive-info-narrow");
}

TEST_F(Runner, HealthyDrivePassesTheQuickTest) {
    Boot(HealthyDrive);
    EXPECT_TRUE(Zelk.RunQuickTest(0));
    EXPECT_EQ(Zelk.AbortFlag, 0);
    for (int row : QuickRows) EXPECT_TRUE(Passed(row)) << "row " << row;
    EXPECT_EQ(FilledCells(19), 50);
    EXPECT_EQ(At(65, 19).Char, 0xB1);  // the last cell is never filled
    EXPECT_GE(Zelk.EstimateMinutes, 1);
    EXPECT_TRUE(EndReadingTaken());
    EXPECT_EQ(Records[0].StepCode, StepNone);
    EXPECT_TRUE(Zelk.RecordQuickTestCode(0, true, false));
    EXPECT_EQ(Records[0].ErrorCode, 0xA000);
    uitest::ExpectGoldenScreen(Screen(), "quick-test-passed");
}

TEST_F(Runner, HealthyDrivePassesTheComprehensiveTest) {
    Boot(HealthyDrive);
    EXPECT_TRUE(Zelk.RunComprehensiveTest(0));
    EXPECT_EQ(Zelk.AbortFlag, 0);
    EXPECT_TRUE(Passed(14));
    EXPECT_TRUE(Passed(15));
    EXPECT_EQ(FilledCells(18), 50);  // 10,239 MB: span 10,000, a cell every 200 MB
    EXPECT_TRUE(EndReadingTaken());
    uitest::ExpectGoldenScreen(Screen(), "comprehensive-test-passed");
}

TEST_F(Runner, OuterScanTimeGivesTheEstimate) {
    Boot(HealthyDrive);
    // 40 simulated seconds spread over the outer scan's 1,200 polls.
    Keys.OnLook = [this] {
        if (Running(14)) Sim->Pc().Clock().Advance(33'334);
    };
    EXPECT_TRUE(Zelk.RunQuickTest(0));
    EXPECT_EQ(Zelk.EstimateMinutes, 47);
}

TEST_F(Runner, PreSmartThresholdStopsAtStepOne) {
    Boot(std::string(HealthyDrive) + "smart = \"exceeded\"\n");
    EXPECT_FALSE(Zelk.RunQuickTest(0));
    EXPECT_EQ(Zelk.SmartStatus, 3);
    EXPECT_EQ(Records[0].StepCode, StepPreSmart);
    EXPECT_TRUE(EndReadingTaken());
    EXPECT_TRUE(Running(12));  // the failing step stays highlighted
    for (int row : {13, 14, 15, 16, 17}) EXPECT_EQ(At(18, row).Attr, 0x20) << "row " << row;
    EXPECT_EQ(FilledCells(19), 0);
    // The analysis run after the check finds no read error in the sense data.
    EXPECT_EQ(Zelk.Outcome, OutcomeUnclassified);
    EXPECT_FALSE(Zelk.RecordQuickTestCode(0, false, false));
    EXPECT_EQ(Records[0].ErrorCode, 0xA106);
}

TEST_F(Runner, OuterScanFailureKeepsTheTestStart) {
    Boot(std::string(HealthyDrive) + "faulty = [{ lba = 200000, key = 4, asc = 0 }]\n");
    // Five simulated seconds pass during the buffer test, so the scan starts later than the test.
    Keys.OnLook = [this] {
        if (Running(13)) Sim->Pc().Clock().Advance(300'000);
    };
    EXPECT_FALSE(Zelk.RunQuickTest(0));
    EXPECT_EQ(Records[0].StepCode, StepOuterScan);
    EXPECT_EQ(Zelk.Outcome, OutcomeHardwareError);
    const uint8_t testStart[3] = {0x09, 0x30, 0x00};
    EXPECT_EQ(std::memcmp(Zelk.ClockTime0, testStart, 3), 0);
    EXPECT_TRUE(EndReadingTaken());
    EXPECT_GE(Zelk.ClockTime1[2], 0x05);
    EXPECT_TRUE(Running(14));
    EXPECT_FALSE(Zelk.RecordQuickTestCode(0, false, true));
    EXPECT_EQ(Records[0].ErrorCode, 0xA105);
}

// A QUICK TEST that ends at a step: what the bay does wrong, the step, and the code each mode
// records for it.
struct FailureCase {
    const char* Name;
    const char* Drive;  // a drive table
    const char* Fault;  // lines added to it
    uint8_t Step;
    uint16_t Code;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.Name; }

const FailureCase Failures[] = {
    {"BufferDataShifted", HealthyDrive, "buffer = \"shifted\"\n", StepBufferTest, 0xA108},
    {"WriteBufferRejected", HealthyDrive, "reject = [\"E8\"]\n", StepBufferTest, 0xA108},
    {"InnerAreaHardwareError", HealthyDrive, "faulty = [{ lba = 19950000, key = 4, asc = 0 }]\n",
     StepInnerScan, 0xA105},
    {"InnerAreaUnclassified", HealthyDrive, "faulty = [{ lba = 19950000, key = 3, asc = 0x13 }]\n",
     StepInnerScan, 0xA199},
    {"SeekRejected", HealthyDrive, "reject = [\"70\"]\n", StepSeekTest, 0xA105},
    {"AttributeAtThreshold", NarrowFamilyDrive,
     "attributes = [{ id = 5, flags = 1, value = 100, worst = 36, raw = 0, threshold = 36 }]\n",
     StepQuickPostSmart, 0xA131},
};

class RunnerFailure : public Runner, public testing::WithParamInterface<FailureCase> {};

TEST_P(RunnerFailure, StopsAtTheStepWithItsCode) {
    const FailureCase& c = GetParam();
    Boot(std::string(c.Drive) + c.Fault);
    EXPECT_FALSE(Zelk.RunQuickTest(0));
    EXPECT_EQ(Zelk.AbortFlag, 0);
    EXPECT_EQ(Records[0].StepCode, c.Step);
    EXPECT_TRUE(EndReadingTaken());
    const int failedRow = 11 + c.Step;
    EXPECT_TRUE(Running(failedRow));
    for (int row = 12; row < failedRow; ++row) EXPECT_TRUE(Passed(row)) << "row " << row;
    for (int row = failedRow + 1; row <= 17; ++row) EXPECT_EQ(At(15, row).Char, ' ') << "row " << row;
    EXPECT_FALSE(Zelk.RecordQuickTestCode(0, false, true));
    EXPECT_EQ(Records[0].ErrorCode, c.Code);
    EXPECT_EQ(Records[0].ResultFlag, ResultFail);
}

INSTANTIATE_TEST_SUITE_P(All, RunnerFailure, testing::ValuesIn(Failures),
                         [](const testing::TestParamInfo<FailureCase>& info) { return info.param.Name; });

TEST_F(Runner, OneBadBlockPassesTheQuickTestWithD202Interactive) {
    Boot(std::string(HealthyDrive) + "unreadable = [100000]\n");
    EXPECT_TRUE(Zelk.RunQuickTest(0));
    EXPECT_EQ(Records[0].BadBlockCount, 1);
    EXPECT_TRUE(Zelk.RecordQuickTestCode(0, true, true));
    EXPECT_EQ(Records[0].ErrorCode, 0xD202);
    EXPECT_EQ(Records[0].ResultFlag, ResultBadBlocksPending);
}

TEST_F(Runner, ThreeBadBlocksPassTheComprehensiveTestWithE202) {
    Boot(std::string(HealthyDrive) + "unreadable = [100000, 5000000, 19999999]\n");
    EXPECT_TRUE(Zelk.RunComprehensiveTest(0));
    EXPECT_EQ(Records[0].BadBlockCount, 3);
    EXPECT_TRUE(Passed(14));
    EXPECT_TRUE(Passed(15));
    EXPECT_TRUE(Zelk.RecordComprehensiveTestCode(0, true, true));
    EXPECT_EQ(Records[0].ErrorCode, 0xE202);
}

// Each test lists its own bad blocks, up to ten: a list left full by an earlier test of the drive
// neither fails the next test nor keeps its blocks out of the record.
TEST_F(Runner, EachTestStartsItsOwnBadBlockList) {
    for (const bool comprehensive : {false, true}) {
        Boot(std::string(HealthyDrive) + "unreadable = [100000]\n");
        DriveResult& r = Records[0];
        r.ErrEntryCount = 10;  // an earlier test of the run found ten
        for (RegisterCapture& entry : r.ErrStatusRegs) entry.Step = 0x5A;
        r.BadBlockCount = 0;
        const bool passed = comprehensive ? Zelk.RunComprehensiveTest(0) : Zelk.RunQuickTest(0);
        EXPECT_TRUE(passed) << comprehensive;
        EXPECT_EQ(Zelk.Outcome, OutcomeNone) << comprehensive;
        EXPECT_EQ(r.BadBlockCount, 1) << comprehensive;
        ASSERT_EQ(r.ErrEntryCount, 1) << comprehensive;
        const RegisterCapture& s = r.ErrStatusRegs[0];
        EXPECT_EQ(s.Step, comprehensive ? StepAllScan : StepOuterScan);
        EXPECT_EQ(uint32_t{s.Regs[4]} << 16 | uint32_t{s.Regs[3]} << 8 | s.Regs[2], 100000u);  // the LBA
    }
}

TEST_F(Runner, ComprehensivePostSmartFailureIsStepEight) {
    Boot(std::string(NarrowFamilyDrive) +
         "attributes = [{ id = 5, flags = 1, value = 100, worst = 36, raw = 0, threshold = 36 }]\n");
    EXPECT_FALSE(Zelk.RunComprehensiveTest(0));
    EXPECT_EQ(Records[0].StepCode, StepCompPostSmart);
    EXPECT_EQ(Zelk.SmartStatus, 0x31);
    EXPECT_TRUE(Passed(14));
    EXPECT_TRUE(Running(15));
    EXPECT_TRUE(EndReadingTaken());
    EXPECT_FALSE(Zelk.RecordComprehensiveTestCode(0, false, false));
    EXPECT_EQ(Records[0].ErrorCode, 0xB131);
}

using RunnerQuit = Runner;

TEST_F(RunnerQuit, F10DuringStepOneIsConfirmedAtThePollAfterIt) {
    Boot(HealthyDrive);
    Keys.Buffer = {F10, Enter};
    EXPECT_TRUE(Zelk.RunQuickTest(0));
    EXPECT_EQ(Zelk.AbortFlag, 1);
    EXPECT_TRUE(Passed(12));
    EXPECT_EQ(At(18, 13).Attr, 0x20);  // step 2 never started
    EXPECT_FALSE(EndReadingTaken());
}

TEST_F(RunnerQuit, QuitInsideTheOuterScan) {
    Boot(HealthyDrive);
    QuitWhen([this] { return Running(14); });
    EXPECT_TRUE(Zelk.RunQuickTest(0));
    EXPECT_EQ(Zelk.AbortFlag, 1);
    EXPECT_TRUE(Passed(13));
    EXPECT_FALSE(Passed(14));
    EXPECT_EQ(At(18, 15).Attr, 0x20);  // step 4 never started
    EXPECT_FALSE(EndReadingTaken());
    EXPECT_EQ(Zelk.EstimateMinutes, 0);
}

TEST_F(RunnerQuit, QuitBetweenSteps) {
    Boot(HealthyDrive);
    QuitWhen([this] { return Passed(13); });  // the poll right after the buffer test
    EXPECT_TRUE(Zelk.RunQuickTest(0));
    EXPECT_EQ(Zelk.AbortFlag, 1);
    EXPECT_EQ(At(18, 14).Attr, 0x20);  // the outer scan never started
    EXPECT_FALSE(EndReadingTaken());
}

TEST_F(RunnerQuit, QuitInsideTheWholeDriveScan) {
    Boot(HealthyDrive);
    QuitWhen([this] { return Running(14); });
    EXPECT_TRUE(Zelk.RunComprehensiveTest(0));
    EXPECT_EQ(Zelk.AbortFlag, 1);
    EXPECT_EQ(At(18, 15).Attr, 0x20);  // the Post-SMART Check never ran
    EXPECT_FALSE(EndReadingTaken());
}

}  // namespace
