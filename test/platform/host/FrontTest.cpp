#include <gtest/gtest.h>

#include <deque>

#include "platform/host/Front.h"
#include "platform/host/HostPc.h"
#include "platform/host/Pty.h"

namespace {

struct QueueKeyboard : platform::Keyboard {
    std::deque<platform::KeyEvent> Keys;
    platform::KeyEvent Peek() override { return Keys.empty() ? 0 : Keys.front(); }
    platform::KeyEvent Read() override {
        const platform::KeyEvent key = Keys.front();
        Keys.pop_front();
        return key;
    }
};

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

TEST_F(FrontTest, WaitingForAKeyAfterInputEndedExitsWith251) {
    pipe_.Write("x");
    pipe_.CloseWriteEnd();
    EXPECT_EQ(keyboard_.Read(), 0x2D78);
    EXPECT_EXIT(keyboard_.Read(), ::testing::ExitedWithCode(host::ExitInputEnded),
                "^zelk: waiting for a key, but standard input has ended\n$");
}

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
