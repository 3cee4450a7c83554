/*
 * Tests the host front around the PC's own video and keyboard. FrontKeyboard serves the inner
 * keyboard's keys before keys decoded from an input stream, and FrontVideo hands mode and screen
 * to the inner video. FrontPorts and FrontClock wrap a port and a clock object and show the
 * pending screen on every call that waits. The file also checks LocalVideo's mode change.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/Front.h"
#include "platform/host/HostPc.h"
#include "platform/host/Pty.h"

namespace {

struct QueueKeyboard : platform::Keyboard {
    std::deque<platform::KeyEvent> Keys;
    // 0 means no key; Read expects a key to be queued.
    platform::KeyEvent Peek() override { return Keys.empty() ? 0 : Keys.front(); }
    platform::KeyEvent Read() override {
        const platform::KeyEvent key = Keys.front();
        Keys.pop_front();
        return key;
    }
};

// Members are built in declaration order, which the initialisers rely on: input_ reads pipe_, and
// keyboard_ takes innerKeys_, input_ and video_. No terminal is attached.
class FrontTest : public ::testing::Test {
protected:
    host::PipePair pipe_;
    host::LocalVideo inner_{3};
    QueueKeyboard innerKeys_;
    host::KeyInput input_{pipe_.ReadEnd(), host::KeyInput::Source::Stream, 0};
    host::FrontVideo video_{inner_, nullptr};
    host::FrontKeyboard keyboard_{&innerKeys_, input_, video_, nullptr};
};

TEST_F(FrontTest, ThePcsOwnKeysComeBeforeTypedOnes) {
    // 0x4400 waits on the inner keyboard while "\r" is typed; the inner key is peeked and read
    // first, then Enter arrives as 0x1C0D.
    innerKeys_.Keys = {0x4400};
    pipe_.Write("\r");
    EXPECT_EQ(keyboard_.Peek(), 0x4400);
    EXPECT_EQ(keyboard_.Read(), 0x4400);
    EXPECT_EQ(keyboard_.Read(), 0x1C0D);
}

TEST_F(FrontTest, VideoIsThePcsOwn) {
    video_.SetMode(7);
    EXPECT_EQ(inner_.GetMode(), 7);
    EXPECT_EQ(&video_.Screen(), &inner_.Screen());
}

// After the one typed key, the next Read finds the stream ended and must exit the process;
// EXPECT_EXIT runs that call in a child.
TEST_F(FrontTest, WaitingForAKeyAfterInputEndedExitsWith251) {
    pipe_.Write("x");
    pipe_.CloseWriteEnd();
    EXPECT_EQ(keyboard_.Read(), 0x2D78);
    EXPECT_EXIT(keyboard_.Read(), ::testing::ExitedWithCode(host::ExitInputEnded),
                "^zelk: waiting for a key, but standard input has ended\n$");
}

// A busy drive and a clock that only counts: what a wait of the program goes through.
struct BusyPorts : platform::PortIo {
    // Every status read sees bit 7 set, the busy bit.
    uint8_t In8(uint16_t) override { return 0x80; }
    void Out8(uint16_t, uint8_t) override {}
    void InStr32(uint16_t, uint32_t*, size_t) override {}
    void OutStr32(uint16_t, const uint32_t*, size_t) override {}
};
struct CountingClock : platform::BiosClock {
    std::vector<uint32_t> Delays;
    uint32_t Ticks() override { return 0; }
    uint64_t MonotonicTicks() override { return 0; }
    platform::RtcTime ReadTime() override { return {}; }
    platform::RtcDate ReadDate() override { return {}; }
    void DelayMs(uint32_t ms) override { Delays.push_back(ms); }
    void DelayNs(uint32_t) override {}
};

// Each wait gets a new letter at cell (40,12) and must put it on the pty. The first frame is shown
// and drained beforehand, and a flush interval of 0 stops the terminal from holding a frame back.
TEST(FrontWaits, EveryWaitShowsThePendingFrame) {
    host::PtyPair pty;
    ASSERT_TRUE(pty.Open(80, 25));
    host::Terminal terminal(pty.Slave(), pty.Slave(), "xterm-256color");
    host::LocalVideo inner(3);
    host::FrontVideo video(inner, &terminal);
    BusyPorts busy;
    CountingClock counting;
    host::FrontPorts ports(busy, video);
    host::FrontClock clock(counting, video);
    terminal.Show(inner.Screen(), true);
    pty.Drain();
    terminal.SetFlushInterval(0);  // every look at the screen is late enough
    const std::pair<const char*, std::function<void()>> waits[] = {
        {"status read", [&] { ports.In8(0x1F7); }},
        {"tick count", [&] { clock.Ticks(); }},
        {"time-out clock", [&] { clock.MonotonicTicks(); }},
        {"delay", [&] { clock.DelayMs(1); }},
        {"settle", [&] { clock.DelayNs(400); }},
    };
    char glyph = 'a';  // letters no escape sequence of this type holds
    for (const auto& [name, wait] : waits) {
        inner.Screen().At(40, 12) = {static_cast<uint8_t>(glyph), 0x1E};
        wait();
        EXPECT_NE(pty.Drain().find(glyph), std::string::npos) << name;
        ++glyph;
    }
    terminal.Close();
}

// A 12 ms delay reaches the inner clock as slices of 5, 5 and 2, with the screen looked at between
// them; a delay of 0 passes through as 0.
TEST(FrontWaits, LongDelaysLookAtTheScreenBetweenSlices) {
    host::LocalVideo inner(3);
    host::FrontVideo video(inner, nullptr);
    CountingClock counting;
    host::FrontClock clock(counting, video);
    clock.DelayMs(12);
    clock.DelayMs(0);
    EXPECT_EQ(counting.Delays, (std::vector<uint32_t>{5, 5, 2, 0}));
}

// Mode 0x13 is left alone. Text mode 2 becomes the mode, resets cell (5,5) to a space with
// attribute 0x07 and moves CursorX to 1.
TEST(HostPc, LocalVideoSetModeClearsTheScreenLikeTheBios) {
    host::LocalVideo video(3);
    video.Screen().At(5, 5) = {'Z', 0x4E};
    video.Screen().CursorX = 9;
    video.SetMode(0x13);  // not a text mode: nothing happens
    EXPECT_EQ(video.GetMode(), 3);
    EXPECT_EQ(video.Screen().At(5, 5).Char, 'Z');
    video.SetMode(2);
    EXPECT_EQ(video.GetMode(), 2);
    EXPECT_EQ(video.Screen().At(5, 5), (platform::Cell{' ', 0x07}));
    EXPECT_EQ(video.Screen().CursorX, 1);
}

}  // namespace
