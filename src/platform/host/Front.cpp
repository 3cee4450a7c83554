/*
 * Wraps the installed PC's services so that every port read, clock reading, delay and keyboard
 * poll gives the terminal a chance to show the screen. A Tick shows it only when enough time has
 * passed since the last flush; a Flush shows it at once, before a wait for a key. Plain output
 * first suspends the terminal.
 */
#include "platform/host/Front.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace host {

void FrontVideo::Present() {
    inner_.Present();
    if (terminal_) terminal_->Show(inner_.Screen(), false);
}

void FrontVideo::Flush() {
    if (terminal_) terminal_->Show(inner_.Screen(), true);
}

uint8_t FrontPorts::In8(uint16_t port) {
    video_.Tick();
    return inner_.In8(port);
}

uint32_t FrontClock::Ticks() {
    video_.Tick();
    return inner_.Ticks();
}

uint64_t FrontClock::MonotonicTicks() {
    video_.Tick();
    return inner_.MonotonicTicks();
}

void FrontClock::DelayMs(uint32_t ms) {
    video_.Present();
    for (;;) {
        // Delays run in pieces of at most 5 ms with a Tick between them but not after the last;
        // for example, 12 ms runs as 5, 5 and 2, and 0 ms as one empty piece.
        const uint32_t slice = std::min(ms, DelaySliceMs);
        inner_.DelayMs(slice);
        ms -= slice;
        if (ms == 0) break;
        video_.Tick();
    }
}

void FrontClock::DelayNs(uint32_t ns) {
    video_.Tick();
    inner_.DelayNs(ns);
}

platform::KeyEvent FrontKeyboard::Peek() {
    if (inner_) {
        if (const platform::KeyEvent key = inner_->Peek()) return key;
    }
    video_.Tick();
    if (terminal_ && !terminal_->Take()) return 0;
    return input_.Peek();
}

platform::KeyEvent FrontKeyboard::Read() {
    if (inner_ && inner_->Peek()) return inner_->Read();
    platform::KeyEvent key = 0;
    // The callback flushes the screen, so it is up to date while the program waits.
    if (!input_.Read(key, [this] { video_.Flush(); })) InputEnded();
    return key;
}

void FrontKeyboard::InputEnded() {
    if (terminal_) terminal_->Close();
    std::fputs("zelk: waiting for a key, but standard input has ended\n", stderr);
    std::exit(ExitInputEnded);
}

void FrontDos::WriteStdout(const char* text) {
    if (terminal_) terminal_->Suspend();
    platform::Dos::WriteStdout(text);
}

void FrontDos::WriteStderr(const char* text) {
    if (terminal_) terminal_->Suspend();
    platform::Dos::WriteStderr(text);
}

}  // namespace host
