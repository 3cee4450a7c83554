/*
 * Reads key bytes from one descriptor into a KeyDecoder and hands out BIOS key codes. Peek keeps
 * one decoded key in visible_ until Read takes it. Poll and Read both decode held bytes before
 * touching the descriptor, and Fill is the only place that polls and reads, counting each system
 * call.
 */
#include "platform/host/KeyInput.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/host/Clocks.h"

namespace host {

KeyInput::KeyInput(int fd, Source source, int escDelayMs)
    : fd_(fd), source_(source), escDelayUs_(static_cast<uint64_t>(escDelayMs) * 1000u) {}

// Only a whole decimal number from 0 to 10000 is taken: "50ms", "-5" or an empty value give
// DefaultEscDelayMs.
int KeyInput::EscDelayFromEnvironment() {
    const char* value = std::getenv("ESCDELAY");
    if (value && *value) {
        char* end = nullptr;
        const long ms = std::strtol(value, &end, 10);
        if (*end == '\0' && ms >= 0 && ms <= 10000) return static_cast<int>(ms);
    }
    return DefaultEscDelayMs;
}

bool KeyInput::Decode(platform::KeyEvent& key) {
    // A held Esc is given up alone once escDelayUs_ has passed since the last bytes arrived. For
    // example, with 100 ms, bytes read at t are flushed at t + 100000 µs.
    const bool noMoreSoon =
        ended_ || (decoder_.HasPending() && CoarseMonotonicUs() - lastByteUs_ >= escDelayUs_);
    return decoder_.Next(key, noMoreSoon);
}

void KeyInput::Fill(int waitMs) {
    pollfd p{fd_, POLLIN, 0};
    ++systemCalls_;
    const int ready = poll(&p, 1, waitMs);
    if (ready <= 0) return;  // nothing, or a signal (the caller looks again)
    char buffer[4096];
    ++systemCalls_;
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n > 0) {
        decoder_.Feed(buffer, static_cast<size_t>(n));
        lastByteUs_ = CoarseMonotonicUs();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        ended_ = true;
    }
}

bool KeyInput::Poll(platform::KeyEvent& key) {
    if (Decode(key)) return true;
    if (ended_) return false;
    const uint64_t now = CoarseMonotonicUs();
    // Between these checks only held bytes are decoded, so at most one poll happens per
    // PollIntervalUs.
    if (now - lastCheckUs_ < PollIntervalUs) return false;
    lastCheckUs_ = now;
    Fill(0);
    return Decode(key);
}

platform::KeyEvent KeyInput::Peek() {
    if (visible_) return visible_;
    if (source_ == Source::Stream) {
        // From zero, the eighth Peek in a row is the first to poll. While nothing comes, the count
        // stays at the limit, so every later Peek polls too.
        if (emptyPolls_ < StreamPollsBeforeKey) ++emptyPolls_;  // counts up to the limit only
        if (emptyPolls_ < StreamPollsBeforeKey) return 0;
    }
    platform::KeyEvent key = 0;
    if (!Poll(key)) return 0;
    visible_ = key;
    emptyPolls_ = 0;
    return key;
}

bool KeyInput::Read(platform::KeyEvent& key, const std::function<void()>& beforeWait) {
    emptyPolls_ = 0;
    if (visible_) {
        key = visible_;
        visible_ = 0;
        return true;
    }
    for (;;) {
        if (Decode(key)) return true;
        if (ended_) return false;
        Fill(0);
        if (Decode(key)) return true;
        // The loop goes back so that Decode, now with noMoreSoon, hands out a held Esc before Read
        // returns false.
        if (ended_) continue;
        if (beforeWait) beforeWait();
        int waitMs = -1;
        if (decoder_.HasPending()) {  // an Esc that may still get its sequence
            const uint64_t waited = CoarseMonotonicUs() - lastByteUs_;
            // Rounds up to whole milliseconds. With a delay of 100000 µs and 40500 µs waited, this
            // waits (59500 + 999) / 1000 = 60 ms.
            waitMs = waited >= escDelayUs_ ? 0 : static_cast<int>((escDelayUs_ - waited + 999) / 1000);
        }
        Fill(waitMs);
    }
}

}  // namespace host
