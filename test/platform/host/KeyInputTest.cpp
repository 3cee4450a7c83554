#include <gtest/gtest.h>

#include "platform/host/Clocks.h"
#include "platform/host/KeyInput.h"
#include "platform/host/Pty.h"

namespace {

using host::KeyInput;
namespace keys = host::keys;

TEST(KeyInput, StreamKeysShowOnlyWhenWaitedForOrPolledRepeatedly) {
    host::PipePair pipe;
    pipe.Write("\rab");
    KeyInput input(pipe.ReadEnd(), KeyInput::Source::Stream, 0);
    platform::KeyEvent key = 0;
    ASSERT_TRUE(input.Read(key, nullptr));
    EXPECT_EQ(key, keys::Enter);
    // A "drop the waiting keys" loop sees nothing: the script's next key is not typed yet.
    EXPECT_EQ(input.Peek(), 0);
    // A loop that keeps polling gets it.
    for (int i = 2; i < KeyInput::StreamPollsBeforeKey; ++i) EXPECT_EQ(input.Peek(), 0);
    EXPECT_EQ(input.Peek(), 0x1E61);
    EXPECT_EQ(input.Peek(), 0x1E61);  // still there until read
    ASSERT_TRUE(input.Read(key, nullptr));
    EXPECT_EQ(key, 0x1E61);
    ASSERT_TRUE(input.Read(key, nullptr));
    EXPECT_EQ(key, 0x3062);
}

TEST(KeyInput, EndedStreamFailsTheWaitAfterTheLastKey) {
    host::PipePair pipe;
    pipe.Write(
        "\x1b"
        "0\x1b");
    pipe.CloseWriteEnd();
    KeyInput input(pipe.ReadEnd(), KeyInput::Source::Stream, 1000);
    platform::KeyEvent key = 0;
    int waits = 0;
    ASSERT_TRUE(input.Read(key, [&] { ++waits; }));
    EXPECT_EQ(key, keys::F10);
    ASSERT_TRUE(input.Read(key, nullptr));  // a trailing Esc is complete once the input ended
    EXPECT_EQ(key, keys::Esc);
    EXPECT_FALSE(input.Read(key, nullptr));
    EXPECT_FALSE(input.Read(key, nullptr));
}

TEST(KeyInput, WaitShowsTheScreenBeforeBlocking) {
    host::PipePair pipe;
    // An Esc delay well above the coarse clock's step, so that the Esc cannot count as complete
    // before the wait.
    KeyInput input(pipe.ReadEnd(), KeyInput::Source::Terminal, 30);
    int waits = 0;
    platform::KeyEvent key = 0;
    pipe.Write("\t");
    ASSERT_TRUE(input.Read(key, [&] { ++waits; }));
    EXPECT_EQ(key, keys::Tab);
    EXPECT_EQ(waits, 0);  // it was there already: nothing to wait for
    pipe.Write("\x1b");   // a lone Esc: known only after the Esc delay, so the wait shows the screen
    ASSERT_TRUE(input.Read(key, [&] { ++waits; }));
    EXPECT_EQ(key, keys::Esc);
    EXPECT_GE(waits, 1);
}

TEST(KeyInput, TerminalPollingMakesNoSystemCallPerPoll) {
    host::PtyPair pty;
    ASSERT_TRUE(pty.Open(80, 25));
    KeyInput input(pty.Master(), KeyInput::Source::Terminal, 100);
    const uint64_t start = host::MonotonicUs();
    constexpr int kPolls = 200000;
    for (int i = 0; i < kPolls; ++i) ASSERT_EQ(input.Peek(), 0);
    const uint64_t elapsedUs = host::MonotonicUs() - start;
    // At most one look (poll) per interval, plus the coarse clock's steps at both ends.
    EXPECT_LE(input.SystemCalls(), elapsedUs / KeyInput::PollIntervalUs + 4);
    EXPECT_LT(input.SystemCalls(), kPolls / 100);
}

}  // namespace
