/*
 * Checks host::Terminal. LookOf turns an attribute byte into a cell look for each colour model. On
 * a pseudo-terminal pair, Show draws code page 437 glyphs and later sends only the cells that
 * changed. A non-forced Show waits for the flush interval. A terminal too small gets a size notice
 * instead of the screen. Suspend and Close give the terminal back. SizeNotice wraps its sentence
 * to the width, and only some terminal types are accepted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "platform/host/Pty.h"
#include "platform/host/Terminal.h"

namespace {

using host::CellLook;
using host::ColourModel;
using host::LookOf;

// An SGR sequence that sets `parameter` (alone or among others).
bool HasSgr(const std::string& out, int parameter) {
    // The parameter must come last before 'm': "\x1b[1;5m" matches 5, but "\x1b[15m" and
    // "\x1b[5;1m" do not.
    return std::regex_search(out, std::regex("\x1b\\[([0-9]+;)*" + std::to_string(parameter) + "m"));
}

TEST(TerminalLook, AttributesOnEachKindOfTerminal) {
    // Each case gives two colour numbers, then three flags.
    struct {
        ColourModel Model;
        uint8_t Attr;
        CellLook Look;
    } cases[] = {
        {ColourModel::Sixteen, 0x1F, {15, 1, false, false, false}},
        {ColourModel::Sixteen, 0x9E, {14, 1, false, true, false}},  // bit 7 blinks, background stays 1
        {ColourModel::Sixteen, 0x79, {9, 7, false, false, false}},
        {ColourModel::Eight, 0x1F, {7, 1, true, false, false}},  // bright foreground: bold
        {ColourModel::Eight, 0x4E, {6, 4, true, false, false}},
        {ColourModel::Eight, 0xF0, {0, 7, false, true, false}},
        {ColourModel::None, 0x70, {7, 0, false, false, true}},
        {ColourModel::None, 0x07, {7, 0, false, false, false}},
        {ColourModel::None, 0x0F, {7, 0, true, false, false}},
        {ColourModel::None, 0xCE, {7, 0, true, true, true}},
    };
    // For example, Eight with 0x4E: foreground 0xE is bright, so the bold flag is set and its low
    // three bits give 6; the background is 4. Under None the colours stay 7 on 0, and the last
    // flag is set only where the background is not black, as in 0x70 and 0xCE.
    for (const auto& c : cases) EXPECT_EQ(LookOf(c.Model, c.Attr), c.Look) << std::hex << int(c.Attr);
}

class TerminalOnPty : public ::testing::Test {
protected:
    // An assertion failing in SetUp stops the test before its body runs.
    void SetUp() override { ASSERT_TRUE(pty_.Open(80, 25)); }
    host::PtyPair pty_;
    platform::TextScreen screen_;
};

TEST_F(TerminalOnPty, ShowsGlyphsAndSendsOnlyChanges) {
    // Terminal writes to the slave side; the test reads what was written through pty_.Drain().
    host::Terminal terminal(pty_.Slave(), pty_.Slave(), "xterm-256color");
    screen_.CursorType = 0;             // as while a screen is up
    screen_.At(1, 1) = {0xC9, 0x1F};    // ╔
    screen_.At(2, 1) = {0xCD, 0x1F};    // ═
    screen_.At(3, 1) = {0xB1, 0x79};    // ▒
    screen_.At(4, 1) = {0x18, 0x70};    // ↑
    screen_.At(5, 1) = {0xDB, 0x0A};    // █
    screen_.At(80, 25) = {0xDC, 0x9E};  // ▄ blinking, bottom right
    // A true second argument makes Show write at once, whatever the flush interval.
    terminal.Show(screen_, true);
    EXPECT_EQ(terminal.Colours(), ColourModel::Sixteen);
    const std::string full = pty_.Drain();
    for (const char* glyph : {"╔", "═", "▒", "↑", "█", "▄"})
        EXPECT_NE(full.find(glyph), std::string::npos) << glyph;
    EXPECT_TRUE(HasSgr(full, 5));  // blink

    // The same cells shown again produce no output, so Terminal must compare against what it last
    // sent.
    terminal.Show(screen_, true);
    EXPECT_EQ(pty_.Drain(50), "");  // nothing changed: nothing sent

    screen_.At(40, 12) = {'X', 0x4E};
    terminal.Show(screen_, true);
    const std::string one = pty_.Drain();
    EXPECT_NE(one.find('X'), std::string::npos);
    // A single changed cell needs only positioning, colour and the glyph, well under 32 bytes; a
    // full repaint of 2000 cells would be far larger.
    EXPECT_LT(one.size(), 32u);
    terminal.Close();
}

TEST_F(TerminalOnPty, ShowWithoutForceWaitsForTheFlushInterval) {
    host::Terminal terminal(pty_.Slave(), pty_.Slave(), "xterm-256color");
    screen_.CursorType = 0;
    terminal.Show(screen_, true);
    pty_.Drain();
    screen_.At(1, 1) = {'A', 0x07};
    // 3600 × 1000000 = 3.6e9 microseconds, one hour, which still fits an unsigned 32-bit value.
    terminal.SetFlushInterval(3600u * 1000000u);
    terminal.Show(screen_, false);  // flushed less than an hour ago: not again yet
    EXPECT_EQ(pty_.Drain(50), "");
    // An interval of 0 lets the very next non-forced Show write.
    terminal.SetFlushInterval(0);
    terminal.Show(screen_, false);
    EXPECT_NE(pty_.Drain().find('A'), std::string::npos);
    terminal.Close();
}

TEST_F(TerminalOnPty, SmallTerminalShowsTheSizeNeededUntilEnlarged) {
    host::Terminal terminal(pty_.Slave(), pty_.Slave(), "xterm-256color");
    screen_.At(10, 10) = {'@', 0x07};
    // One row short of 25 is enough to get the notice; it names both the needed and the actual
    // size, and the '@' is not drawn.
    pty_.Resize(80, 24);
    terminal.Show(screen_, true);
    const std::string notice = pty_.Drain();
    EXPECT_NE(notice.find("at least 80 x 25"), std::string::npos);
    EXPECT_NE(notice.find("80 x 24"), std::string::npos);
    EXPECT_EQ(notice.find('@'), std::string::npos);
    // Back at 80 x 25, a forced Show draws the screen again.
    pty_.Resize(80, 25);
    terminal.Show(screen_, true);
    const std::string back = pty_.Drain();
    EXPECT_NE(back.find('@'), std::string::npos);
    terminal.Close();
}

TEST(TerminalNotice, FitsTheTerminalWidth) {
    struct {
        int Width, Height;
        size_t Lines;
    } cases[] = {{80, 24, 3}, {79, 30, 3}, {40, 10, 5}, {20, 25, 7}};
    for (const auto& c : cases) {
        const std::vector<std::string> lines = host::SizeNotice(c.Width, c.Height);
        EXPECT_EQ(lines.size(), c.Lines) << c.Width;
        std::string text;
        for (const std::string& line : lines) {
            // Each line fits the width, and joining them with single spaces gives back the whole
            // sentence, so lines break only at spaces.
            EXPECT_LE(line.size(), static_cast<size_t>(c.Width)) << line;
            text += (text.empty() ? "" : " ") + line;
        }
        EXPECT_EQ(text, "ZELK needs a terminal of at least 80 x 25 characters. This one is " +
                            std::to_string(c.Width) + " x " + std::to_string(c.Height) +
                            ". Please enlarge it; ZELK goes on meanwhile.");
    }
    // At width 40, "80 x 25 characters." forms a line of its own and the size is not split.
    EXPECT_EQ(host::SizeNotice(40, 10)[1], "80 x 25 characters.");  // a size stays whole
}

TEST_F(TerminalOnPty, NarrowTerminalShowsTheWholeNotice) {
    host::Terminal terminal(pty_.Slave(), pty_.Slave(), "xterm-256color");
    // At 40 x 10 the notice takes 5 lines, and each piece must appear unbroken.
    pty_.Resize(40, 10);
    terminal.Show(screen_, true);
    const std::string notice = pty_.Drain();
    for (const char* piece : {"ZELK needs a terminal of at least", "80 x 25 characters.",
                              "This one is 40 x 10.", "Please enlarge it; ZELK goes on", "meanwhile."})
        EXPECT_NE(notice.find(piece), std::string::npos) << piece;
    terminal.Close();
}

TEST_F(TerminalOnPty, EightColourTerminalAndSuspendGiveTheTerminalBack) {
    // "linux" gives eight colours, so the bright foreground of 0x1F is sent as bold (SGR 1).
    host::Terminal terminal(pty_.Slave(), pty_.Slave(), "linux");
    screen_.At(1, 1) = {'B', 0x1F};
    terminal.Show(screen_, true);
    EXPECT_EQ(terminal.Colours(), ColourModel::Eight);
    EXPECT_TRUE(HasSgr(pty_.Drain(), 1));  // bright foreground as bold
    EXPECT_TRUE(terminal.Taken());
    // After Suspend the terminal is no longer taken, and the next forced Show takes it back and
    // repaints everything, so 'B' is sent again although it never changed.
    terminal.Suspend();
    EXPECT_FALSE(terminal.Taken());
    pty_.Drain();
    terminal.Show(screen_, true);  // takes it again and repaints
    EXPECT_TRUE(terminal.Taken());
    EXPECT_NE(pty_.Drain().find('B'), std::string::npos);
    terminal.Close();
}

// An alternate screen is left (the shell's text comes back); a terminal without one is reset,
// cleared and homed. Either way after the normal attributes, so the clear leaves no colour.
// One type per test: each takes the terminfo entry of its own process.
struct LeaveCase {
    // The terminal type to run under.
    const char* Type;
    // The sequence expected as the last way out of the screen.
    const char* Leave;
};

class TerminalGivenBack : public TerminalOnPty, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(TerminalGivenBack, WithNothingOfTheScreenLeft) {
    const LeaveCase& c = GetParam();
    host::Terminal terminal(pty_.Slave(), pty_.Slave(), c.Type);
    screen_.At(10, 5) = {'@', 0x1F};
    terminal.Show(screen_, true);
    pty_.Drain();
    terminal.Close();
    const std::string out = pty_.Drain();
    const size_t leave = out.rfind(c.Leave);
    ASSERT_NE(leave, std::string::npos) << out;
    // After the way out, no '@', carriage return or line feed may follow.
    EXPECT_EQ(out.find_first_of("@\r\n", leave), std::string::npos) << "text after the way out";
    // No second clear may follow the way out.
    EXPECT_EQ(out.find("\x1b[J", leave + std::strlen(c.Leave)), std::string::npos);
    // The reset to normal attributes must come before the way out, or the clear would fill the
    // screen with the last colour.
    const size_t reset = out.find("\x1b[m");
    ASSERT_NE(reset, std::string::npos) << out;
    EXPECT_LT(reset, leave);
}

// Only xterm-256color expects leaving the alternate screen; the other types expect home and clear.
INSTANTIATE_TEST_SUITE_P(Types, TerminalGivenBack,
                         ::testing::Values(LeaveCase{"xterm-256color", "\x1b[?1049l"},
                                           LeaveCase{"linux", "\x1b[H\x1b[J"},
                                           LeaveCase{"vt100", "\x1b[H\x1b[J"},
                                           LeaveCase{"vt102", "\x1b[H\x1b[J"},
                                           LeaveCase{"vt220", "\x1b[H\x1b[J"}),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) {
                             std::string name = info.param.Type;
                             // Test names may not contain '-', so "xterm-256color" becomes
                             // "xterm_256color".
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace

namespace {

// A dumb or unknown type is not used; "linux" has colours and "vt100" has none.
TEST(TerminalTypes, OnlyTypesThatAddressTheCursorAreUsed) {
    EXPECT_TRUE(host::TerminalUsable("xterm-256color"));
    EXPECT_TRUE(host::TerminalUsable("linux"));
    EXPECT_FALSE(host::TerminalUsable("dumb"));
    EXPECT_FALSE(host::TerminalUsable("no-such-terminal-type"));
    EXPECT_TRUE(host::TerminalHasColours("linux"));
    EXPECT_FALSE(host::TerminalHasColours("vt100"));
}

}  // namespace
