// Keys from a descriptor: the user's terminal, or standard input when there is no terminal.
//
// Terminal: whatever was typed is read as it comes; between key waits the descriptor is looked at
// no more often than every PollIntervalUs (a coarse clock read through the vDSO decides), so
// polling the keyboard between drive commands costs no system call on average.
//
// Stream (a pipe or a file): the keys are a script typed ahead. So that the program's "drop the
// waiting keys" loops before a prompt do not swallow the rest of the script, a key becomes
// visible only when the program waits for one (Read), or after it has polled an empty keyboard
// StreamPollsBeforeKey times in a row (a dialog or a test that polls, for example for F10).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/Pc.h"
#include "platform/host/KeyDecoder.h"

namespace host {

class KeyInput {
public:
    enum class Source : uint8_t { Terminal, Stream };
    static constexpr uint64_t PollIntervalUs = 2000;
    static constexpr int StreamPollsBeforeKey = 8;
    static constexpr int DefaultEscDelayMs = 100;

    KeyInput(int fd, Source source, int escDelayMs);

    // BIOS function 01h: the next key without removing it, 0 when none is waiting.
    platform::KeyEvent Peek();
    // Function 00h: waits for a key and removes it. `beforeWait` runs before the process blocks
    // (to show the screen), again after a signal (a resize). False when the input has ended.
    bool Read(platform::KeyEvent& key, const std::function<void()>& beforeWait);
    // System calls made for input so far (reads and polls): what the benchmark counts.
    uint64_t SystemCalls() const { return systemCalls_; }

    // ESCDELAY from the environment when the user set it, else DefaultEscDelayMs.
    static int EscDelayFromEnvironment();

private:
    // A key without blocking (the decoder's bytes first, then what the descriptor has).
    bool Poll(platform::KeyEvent& key);
    // Reads what comes within waitMs (< 0: until something comes; 0: only what is there).
    void Fill(int waitMs);
    bool Decode(platform::KeyEvent& key);

    int fd_;
    Source source_;
    uint64_t escDelayUs_;
    KeyDecoder decoder_;
    platform::KeyEvent visible_ = 0;
    bool ended_ = false;
    int emptyPolls_ = 0;
    uint64_t lastCheckUs_ = 0;
    uint64_t lastByteUs_ = 0;
    uint64_t systemCalls_ = 0;
};

}  // namespace host
