// Driver of the tmux end-to-end check (test/e2e/terminal.sh): draws a screen through the console
// on this process's terminal and shows the code of every key typed, until 'q'. Skipped unless
// ZELK_TERMINAL_DEMO is set.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/host/Front.h"
#include "platform/host/HostPc.h"
#include "ui/Console.h"

namespace {

// Writes all 80 cells of a row directly, without moving the cursor or using the current text
// attribute.
void Fill(int row, uint8_t character, uint8_t attribute) {
    for (int column = 1; column <= 80; ++column) PokeCell(column, row, character, attribute);
}

TEST(TerminalDemo, DrawsThroughTheConsoleAndShowsKeys) {
    if (!std::getenv("ZELK_TERMINAL_DEMO")) GTEST_SKIP() << "run by test/e2e/terminal.sh inside tmux";
    // Descriptors 0 and 1 are this process's own standard input and output, which tmux connects to
    // its pane.
    constexpr int kIn = 0, kOut = 1;
    host::LocalVideo inner(host::LocalVideo::ColourMode);
    host::LocalDos dos;
    host::Terminal terminal(kIn, kOut);
    host::KeyInput input(kIn, host::KeyInput::Source::Terminal, host::KeyInput::EscDelayFromEnvironment());
    // The front video wraps the local video so each change reaches the terminal.
    host::FrontVideo video(inner, &terminal);
    host::FrontKeyboard keyboard(nullptr, input, video, &terminal);
    host::FrontDos frontDos(dos, &terminal);
    // Install hands back the devices it replaces; they are put back once the loop ends, so later
    // tests don't draw on this terminal.
    const platform::Machine previous = platform::Install({nullptr, nullptr, &keyboard, &video, &frontDos});

    SetCursorType(0);
    SetTextAttr(0x1F);
    ClearScreen();
    PutText(" ZELK TERMINAL CHECK");
    for (int row = 2; row <= 24; ++row) Fill(row, 0xB1, 0x79);
    SetTextAttr(0x1E);
    GotoXY(10, 5);
    PutText("\xC9\xCD\xCD\xCD\xCD\xBB");
    GotoXY(10, 6);
    PutText("\xBA\x18\x19\xDC\xDF\xBA");
    GotoXY(10, 7);
    PutText("\xC8\xCD\xCD\xCD\xCD\xBC");
    // Bit 7 of 0x9E marks the text as blinking, and the next attribute 0x4E has no blink bit.
    SetTextAttr(0x9E);
    GotoXY(30, 6);
    PutText("BLINK");
    SetTextAttr(0x4E);
    GotoXY(40, 6);
    PutText("FAIL");
    Fill(25, ' ', 0x70);
    PokeCell(80, 25, 0xDB, 0x74);
    for (;;) {
        // Waits for one key; the low byte holds the character, so typing 'q' ends the loop.
        const int key = BiosKey(0);
        SetTextAttr(0x70);
        GotoXY(2, 25);
        // Shows the key code as at least four hex digits on the bottom row.
        PrintF("KEY %04X", key);
        if ((key & 0xFF) == 'q') break;
    }
    platform::Install(previous);
    terminal.Close();
}

}  // namespace
