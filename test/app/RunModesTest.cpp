// The run modes on a simulated PC, with a keyboard that answers each prompt in turn: the outcome
// chain after a QUICK TEST, the lines it leaves in the drive list, abandoning tests, and the
// batch modes' records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/PromptKeyboard.h"
#include "app/Zelk.h"
#include "platform/KeyCodes.h"
#include "support/SimFixture.h"
#include "diag/SeekTest.h"

namespace {

using namespace platform::keys;
using apptest::AfterLooks;
using apptest::PromptKeyboard;

class RunModes : public testing::Test {
protected:
    void Start(const std::string& drives) {
        tests::SeekRandom().State = 1;  // the seek test visits the sectors of a fresh run
        pc_ = std::make_unique<simtest::SimFixture>("[machine]\nclock = \"2026-12-12 09:30:00\"\n" + drives);
        platform::Machine machine = platform::Pc();
        machine.Keys = &Keys;
        platform::Install(machine);
    }
    std::string Row(int row) const { return pc_->Row(row); }
    bool Shows(const std::string& text) const {
        for (const auto& row : pc_->Rows())
            if (row.find(text) != std::string::npos) return true;
        return false;
    }

    PromptKeyboard Keys;
    CZelk Zelk;
    std::unique_ptr<simtest::SimFixture> pc_;
};

std::string Drive(int slot, const std::string& model, const std::string& extra = {}) {
    return "[[drive]]\nslot = " + std::to_string(slot) + "\nmodel = \"" + model +
           "\"\nserial = \"      TV0A12345987\"\nsectors = 2000000\ntiming = \"zero\"\n" + extra + "\n";
}

const std::string Healthy = Drive(0, "TALVERO TK2020AT");

// Batch mode on drive 0 with scripted keys; the exit code and drive 0's record afterwards.
TEST_F(RunModes, ExitCodeModeRecordsTheBatchCode) {
    Start(Drive(0, "TALVERO TK2020AT", "unreadable = [1000]"));
    EXPECT_EQ(Zelk.RunExitCodeBatch('C'), 1);
    const DriveResult& drive = Zelk.DriveResults[0];
    EXPECT_EQ(drive.ErrorCode, 0xA101);
    EXPECT_EQ(drive.ResultFlag, 1);
    EXPECT_EQ(drive.Tested, 1);
    EXPECT_EQ(drive.ErrEntryCount, 1);
    // Positions never probed count as absent.
    for (int slot = 1; slot < 4; ++slot) EXPECT_EQ(Zelk.DriveResults[slot].Kind, KindAbsent);
}

TEST_F(RunModes, ExitCodeModeAbandonedComprehensiveTest) {
    Start(Healthy);
    Keys.F10When =
        AfterLooks(50, [&] { return Zelk.DriveResults && Zelk.DriveResults[0].ErrorCode == 0xA000; });
    Keys.Script = {Enter};  // "Yes" is selected first
    EXPECT_EQ(Zelk.RunExitCodeBatch('C'), 244);
    EXPECT_EQ(Zelk.DriveResults[0].ErrorCode, 0xA000) << "the QUICK TEST's code stands";
}

TEST_F(RunModes, ExitCodeModeAbandonedQuickTest) {
    Start(Healthy);
    Keys.F10When = AfterLooks(50, [&] { return Zelk.DriveResults && Zelk.DriveResults[0].Tested == 1; });
    Keys.Script = {Enter};
    EXPECT_EQ(Zelk.RunExitCodeBatch('Q'), 243);
    EXPECT_EQ(Zelk.DriveResults[0].Tested, 0);
    EXPECT_EQ(Zelk.DriveResults[0].ErrorCode, 0);
}

TEST_F(RunModes, SummaryModeEndsOnTheDriveList) {
    Start(Healthy + Drive(1, "ORBICON OD-2100AT"));
    Keys.Script = {Enter};
    EXPECT_EQ(Zelk.RunSummaryBatch('Q'), 0);
    EXPECT_TRUE(Shows("1 TALVERO HDD(s) and 0 HDD(s) (Other Supplier)")) << "only drive 0 is probed";
    EXPECT_TRUE(Shows("  Drive 1: None"));
    EXPECT_TRUE(Shows("PASS     A000"));
    EXPECT_TRUE(Shows("The test result had been saved automatically."));
}

// Interactive mode: disclaimer (Space, Enter on "Agree"), the list, then the chain.
struct ChainCase {
    const char* Name;
    std::string Drives;
    std::vector<platform::KeyEvent> Keys;  // after the disclaimer, up to the list shown again
    const char* Line;                      // drive 0's line afterwards, from the status column
};

class InteractiveChain : public RunModes, public testing::WithParamInterface<ChainCase> {};

TEST_P(InteractiveChain, LeadsThroughTheVerdicts) {
    const ChainCase& c = GetParam();
    Start(c.Drives);
    Keys.Script = {Space, Enter};
    Keys.Script.insert(Keys.Script.end(), c.Keys.begin(), c.Keys.end());
    // Back on the list: Esc, then "Yes" at the quit confirmation.
    Keys.Script.insert(Keys.Script.end(), {Esc, Enter});
    EXPECT_EQ(Zelk.RunInteractive(), 0);
    EXPECT_TRUE(Keys.Script.empty()) << c.Name;
    const std::string line(Zelk.SummaryLines[0]);
    EXPECT_NE(line.find(c.Line), std::string::npos) << c.Name << ": " << line;
}

// QuickPassOfferComp / RestoredOfferComp and the others answer Yes with Enter (Yes is selected
// first) and No with Tab, Enter.
INSTANTIATE_TEST_SUITE_P(
    Drives, InteractiveChain,
    testing::Values(
        ChainCase{"clean, COMPREHENSIVE refused", Healthy, {Enter, Tab, Enter, Enter}, "PASS     A000"},
        ChainCase{"clean, COMPREHENSIVE passed", Healthy, {Enter, Enter, Enter}, "PASS     B000"},
        ChainCase{"one bad block, restore refused",
                  Drive(0, "TALVERO TK2020AT", "unreadable = [1000]"),
                  {Enter, Tab, Enter, Enter},
                  "DONE     D202"},
        ChainCase{"one bad block restored, COMPREHENSIVE refused",
                  Drive(0, "TALVERO TK2020AT", "unreadable = [1000]"),
                  {Enter, Enter, Tab, Enter, Enter},
                  "DONE     D010"},
        ChainCase{"one bad block restored, COMPREHENSIVE finds another",
                  Drive(0, "TALVERO TK2020AT", "unreadable = [1000, 1500000]"),
                  {Enter, Enter, Enter, Enter},
                  "B101"},
        ChainCase{"two bad blocks",
                  Drive(0, "TALVERO TK2020AT", "unreadable = [1000, 1100]"),
                  {Enter, Enter},
                  "FAIL     A101"},
        ChainCase{"COMPREHENSIVE finds three",
                  Drive(0, "TALVERO TK2020AT", "unreadable = [1500000, 1600000, 1700000]"),
                  {Enter, Enter, Enter, Enter},
                  "DONE     E010"},
        ChainCase{"COMPREHENSIVE finds five",
                  Drive(0, "TALVERO TK2020AT", "unreadable = [1500000, 1600000, 1700000, 1800000, 1850000]"),
                  {Enter, Enter, Enter},
                  "FAIL     B101"},
        ChainCase{"log not written",
                  Drive(0, "TALVERO TK2020AT", "reject = [\"FD\"]"),
                  {Enter, Enter},
                  "FAIL     A198"}),
    [](const testing::TestParamInfo<ChainCase>& info) {
        std::string name;
        for (const char* p = info.param.Name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(RunModes, DrivesThatCannotBeTestedGiveTheirErrorBoxes) {
    Start(Drive(1, "ORBICON OD-2100AT") + Drive(2, "TALVERO TN50100AY"));
    // Disclaimer; drive 0 (empty): OK; drive 1 (other supplier): OK; drive 2: Enter on OK; quit.
    Keys.Script = {Space, Enter, Enter, Enter, Down, Enter, Enter, Down, Down, Enter, Enter, Esc, Enter};
    EXPECT_EQ(Zelk.RunInteractive(), 0);
    EXPECT_TRUE(Keys.Script.empty());
    // Nothing but the scan's identification reached the drives.
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(Zelk.DriveResults[slot].Tested, 0);
}

TEST_F(RunModes, EscThenNoBringsTheListBackOnTheFirstLine) {
    Start(Healthy + Drive(1, "ORBICON OD-2100AT"));
    // Down to line 2, Esc, No (Tab, Enter); then Enter on the first line of the new list
    // (drive 0) runs its QUICK TEST; the offer is refused; quit.
    Keys.Script = {Space, Enter, Down, Esc, Tab, Enter, Enter, Tab, Enter, Enter, Esc, Enter};
    EXPECT_EQ(Zelk.RunInteractive(), 0);
    EXPECT_TRUE(Keys.Script.empty());
    EXPECT_EQ(Zelk.DriveResults[0].Tested, 1);
}

TEST_F(RunModes, NoDriveWarningEndsAfterOneKey) {
    Start("");
    Keys.Script = {Space, Enter, Space};
    EXPECT_EQ(Zelk.RunInteractive(), 0);
    EXPECT_TRUE(Keys.Script.empty());
    EXPECT_TRUE(Shows("No Hard Disk Drive has been identified in your system."));
    EXPECT_TRUE(Shows("Press any key to exit."));
}

TEST_F(RunModes, QuickTestAbandonedLeavesTheLineUntested) {
    Start(Healthy);
    Keys.F10When = AfterLooks(50, [&] { return Zelk.DriveResults && Zelk.DriveResults[0].Tested == 1; });
    Keys.Script = {Space, Enter, Enter, Enter, Esc, Enter};  // F10's "Yes" is the second Enter
    EXPECT_EQ(Zelk.RunInteractive(), 0);
    EXPECT_TRUE(Keys.Script.empty());
    EXPECT_EQ(Zelk.DriveResults[0].Tested, 0);
    EXPECT_NE(std::string(Zelk.SummaryLines[0]).find("N/A"), std::string::npos);
}

}  // namespace
