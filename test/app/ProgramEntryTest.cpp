/*
 * Tests app::ProgramEntry against fake video and DOS services, installed into the platform for
 * each test and taken out again afterwards, with a ModeLog standing in for the three run modes.
 * Each test sets the fakes' state (DOS version, Windows answer, video mode, screen cells) and
 * calls Run, which puts the program name in front as argv[0]. It then checks which mode ran and
 * with which letter, the exit status, the text on standard output and error, and the video mode
 * changes and screen left behind. The grammar cases show that the exit-code mode gets 'q' when no
 * second argument is given.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ProgramEntry.h"
#include "app/Zelk.h"
#include "platform/Pc.h"

namespace {

// Every SetMode call is kept in order in Sets, so a test can check both the switch to mode 2 and
// the switch back, and that no call happened at all.
struct FakeVideo : platform::Video {
    uint8_t Mode = 3;
    std::vector<uint8_t> Sets;
    platform::TextScreen Text;
    uint8_t GetMode() override { return Mode; }
    void SetMode(uint8_t mode) override {
        Sets.push_back(mode);
        Mode = mode;
    }
    platform::TextScreen& Screen() override { return Text; }
};

// Ver and Windows feed the version and Windows checks; all output is collected in Out and Err for
// comparison.
struct FakeDos : platform::Dos {
    platform::DosVersion Ver{7, 10};
    uint8_t Windows = 0;
    std::string Out, Err;
    // When set, standard output is also copied to the process's real standard error, which is all
    // EXPECT_EXIT can match once the child process ends.
    bool ToStderr = false;
    platform::DosVersion Version() override { return Ver; }
    uint8_t WindowsQuery() override { return Windows; }
    void WriteStdout(const char* text) override {
        if (ToStderr) std::fputs(text, stderr);
        Out += text;
    }
    void WriteStderr(const char* text) override { Err += text; }
};

// Records which mode ran with which letter, and the video mode it ran in.
struct ModeLog : app::RunModes {
    FakeVideo* Video = nullptr;
    std::string Ran;
    char Letter = 0;
    // 0xFF is a marker that any recorded mode replaces, so a test can tell that no run happened.
    uint8_t ModeDuringRun = 0xFF;
    // An arbitrary result: the grammar cases expect 7 from every exit-code run, which shows
    // ProgramEntry returns the batch result as it is.
    int ExitCodeResult = 7;
    void Interactive() override { Record("interactive", 0); }
    void SummaryBatch(char runLetter) override { Record("summary", runLetter); }
    int ExitCodeBatch(char modeLetter) override {
        Record("exitcode", modeLetter);
        return ExitCodeResult;
    }
    void Record(const char* what, char letter) {
        Ran = what;
        Letter = letter;
        // Reads the fake's mode at the moment the run mode is entered, so the DOS 6.20 test can
        // see mode 2 in force during the run.
        ModeDuringRun = Video->Mode;
    }
};

const char kClosing[] =
    "Thank you for using ZELK.\nPlease remove DOS diskette from the PC and turn the power off.\n";
const char kParamError[] = "\nParameter Error! Please input correct parameters.\n";
const char kUsage[] = "usage: zelk [Q | C | S [Q | C]]; see zelk(8)\n";
const char kWindows[] = "This program does not run under Windows environment.\n";

class ProgramEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the video and DOS services are supplied; the machine in place before is kept and
        // installed again in TearDown.
        previous_ = platform::Install({nullptr, nullptr, nullptr, &video_, &dos_});
        modes_.Video = &video_;
    }
    void TearDown() override { platform::Install(previous_); }

    int Run(std::vector<const char*> args) {
        args.insert(args.begin(), "ZELK");
        return app::ProgramEntry(static_cast<int>(args.size()), args.data(), modes_);
    }

    FakeVideo video_;
    FakeDos dos_;
    ModeLog modes_;
    platform::Machine previous_;
};

struct GrammarCase {
    std::vector<const char*> Args;
    std::string Ran;
    char Letter;
    int Exit;
    std::string Out, Err;
};

TEST_F(ProgramEntryTest, CommandLineGrammar) {
    const std::vector<GrammarCase> cases = {
        {{}, "interactive", 0, 0, kClosing, ""},
        {{"Quick"}, "summary", 'Q', 0, kClosing, ""},
        {{"q"}, "summary", 'q', 0, kClosing, ""},
        {{"QX"}, "summary", 'Q', 0, kClosing, ""},
        {{"c", "whatever", "more"}, "summary", 'c', 0, kClosing, ""},
        {{"s"}, "exitcode", 'q', 7, "", ""},
        {{"S"}, "exitcode", 'q', 7, "", ""},
        {{"S", "Q", "extra"}, "exitcode", 'Q', 7, "", ""},
        {{"Sx", "comprehensive"}, "exitcode", 'c', 7, "", ""},
        {{"X"}, "", 0, 245, kParamError, kUsage},
        {{"/q"}, "", 0, 245, kParamError, kUsage},
        {{"-q"}, "", 0, 245, kParamError, kUsage},
        {{"S", "X"}, "", 0, 245, kParamError, kUsage},
        {{"s", "1"}, "", 0, 245, kParamError, kUsage},
        {{""}, "", 0, 245, kParamError, kUsage},
        {{"--help"}, "", 0, 245, kParamError, kUsage},
        {{"-h"}, "", 0, 245, kParamError, kUsage},
        {{"--version"}, "", 0, 245, kParamError, kUsage},
        {{"/?"}, "", 0, 245, kParamError, kUsage},
    };
    for (const GrammarCase& c : cases) {
        // ModeLog{} clears the Video pointer, so it must be set again or Record would go through a
        // null pointer.
        modes_ = ModeLog{};
        modes_.Video = &video_;
        dos_.Out.clear();
        dos_.Err.clear();
        std::string label = "args:";
        for (const char* a : c.Args) label += std::string(" '") + a + "'";
        SCOPED_TRACE(label);
        EXPECT_EQ(Run(c.Args), c.Exit);
        EXPECT_EQ(modes_.Ran, c.Ran);
        EXPECT_EQ(modes_.Letter, c.Letter);
        EXPECT_EQ(dos_.Out, c.Out);
        EXPECT_EQ(dos_.Err, c.Err);
    }
}

TEST_F(ProgramEntryTest, ExitCodeModeResultIsReturnedUnchangedOnAClearedScreen) {
    for (int result : {0, 1, 152, 240, 246}) {
        modes_.ExitCodeResult = result;
        // A marked cell must come back blank, so the exit-code mode is seen to clear the screen.
        video_.Text.At(40, 12) = {'X', 0x1F};
        EXPECT_EQ(Run({"S", "C"}), result);
        EXPECT_EQ(video_.Text.At(40, 12).Char, ' ');
        EXPECT_EQ(dos_.Out, "");
    }
}

TEST_F(ProgramEntryTest, WindowsPresentRefusesWithoutTouchingTheVideoMode) {
    // Each of these Windows answers counts as present, even with an argument that would otherwise
    // give a parameter error.
    for (uint8_t al : {0x01, 0xFF, 0x03}) {
        for (const auto& args : std::vector<std::vector<const char*>>{{}, {"--help"}}) {
            dos_.Windows = al;
            dos_.Ver = {6, 20};
            dos_.Out.clear();
            EXPECT_EQ(Run(args), 0) << int(al);
            EXPECT_EQ(dos_.Out, kWindows);
            EXPECT_EQ(dos_.Err, "");  // refused before the arguments are looked at
            EXPECT_EQ(modes_.Ran, "");
            EXPECT_TRUE(video_.Sets.empty());
        }
    }
}

TEST_F(ProgramEntryTest, WindowsQueryAnswer80hCountsAsAbsent) {
    dos_.Windows = 0x80;
    EXPECT_EQ(Run({"q"}), 0);
    EXPECT_EQ(modes_.Ran, "summary");
}

TEST_F(ProgramEntryTest, UnsupportedVideoModeRefuses) {
    // These modes are refused with the same message as Windows, exit 0 and no mode change.
    for (uint8_t mode : {0x00, 0x01, 0x04, 0x13}) {
        video_.Mode = mode;
        dos_.Ver = {6, 20};
        dos_.Out.clear();
        EXPECT_EQ(Run({"S", "Q"}), 0) << int(mode);
        EXPECT_EQ(dos_.Out, kWindows);
        EXPECT_EQ(modes_.Ran, "");
        EXPECT_TRUE(video_.Sets.empty());
    }
}

TEST_F(ProgramEntryTest, Dos620RunsInMode2AndRestoresTheStartModeOnEveryWayOut) {
    const std::vector<std::vector<const char*>> ways = {{}, {"Q"}, {"S"}, {"S", "X"}, {"Z"}};
    // Parameter errors ("S X", "Z") run no mode but still end with exactly the switch to 2 and the
    // switch back to the start mode.
    for (uint8_t start : {3, 7}) {
        for (const auto& args : ways) {
            video_.Mode = start;
            video_.Sets.clear();
            dos_.Ver = {6, 20};
            modes_.ModeDuringRun = 0xFF;
            Run(args);
            if (!modes_.Ran.empty()) {
                EXPECT_EQ(modes_.ModeDuringRun, 2);
            }
            EXPECT_EQ(video_.Sets, (std::vector<uint8_t>{2, start}));
            EXPECT_EQ(video_.Mode, start);
            // modes_ is not reset between iterations, so the next way out must not see this one's
            // run.
            modes_.Ran.clear();
        }
    }
}

TEST_F(ProgramEntryTest, OtherDosVersionsNeverSetTheMode) {
    for (platform::DosVersion v : {platform::DosVersion{6, 22}, platform::DosVersion{5, 0}}) {
        for (const auto& args : std::vector<std::vector<const char*>>{{}, {"c"}, {"s"}, {"x"}}) {
            dos_.Ver = v;
            Run(args);
            EXPECT_TRUE(video_.Sets.empty());
        }
    }
}

TEST_F(ProgramEntryTest, ClosingLeavesAClearedGreyScreenWithTheNormalCursor) {
    video_.Text.At(1, 1) = {'Z', 0x4E};
    // The closing must set the cursor type to 2 whatever it was before.
    video_.Text.CursorType = 0;
    Run({});
    for (const platform::Cell& cell : video_.Text.Cells) {
        ASSERT_EQ(cell, (platform::Cell{' ', 0x07}));
    }
    EXPECT_EQ(video_.Text.CursorType, 2);
}

TEST_F(ProgramEntryTest, InsufficientMemoryEndsTheProcessWithExitCode1) {
    CZelk zelk;
    dos_.ToStderr = true;
    // The child process must print exactly this one line on standard error and exit with status 1.
    EXPECT_EXIT(zelk.InsufficientMemory(false), ::testing::ExitedWithCode(1),
                "^Insufficient Memory for ZELK program.\n$");
}

TEST_F(ProgramEntryTest, InsufficientMemoryInTheExitCodeModeReturns246) {
    CZelk zelk;
    video_.Text.At(5, 5) = {'Z', 0x4E};
    // In the exit-code mode the same message goes to standard output and 246 is returned instead
    // of ending the process, after the screen is cleared.
    EXPECT_EQ(zelk.InsufficientMemory(true), 246);
    EXPECT_EQ(dos_.Out, "Insufficient Memory for ZELK program.\n");
    EXPECT_EQ(video_.Text.At(5, 5), (platform::Cell{' ', 0x07}));
    EXPECT_EQ(video_.Text.CursorType, 2);
}

}  // namespace
