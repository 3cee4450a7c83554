// A keyboard that types like a person: keys already in the buffer are what was typed ahead; the
// scripted bursts arrive one at a time, only when the program waits for a key (a read on an empty
// buffer, or a second look at an empty buffer with nothing drawn in between), so a flush never
// eats a key meant for the prompt that follows it.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../ui/UiFixture.h"

namespace uitest {

class TypingKeyboard : public platform::Keyboard {
public:
    std::deque<platform::KeyEvent> Buffer;
    std::deque<std::vector<platform::KeyEvent>> Bursts;
    const platform::TextScreen* Screen = nullptr;

    platform::KeyEvent Peek() override {
        if (Buffer.empty()) {
            const uint64_t generation = Screen ? Screen->Generation : 0;
            if (LastPeekEmpty && generation == LastGeneration) Deliver();
            LastPeekEmpty = Buffer.empty();
            LastGeneration = generation;
            return Buffer.empty() ? 0 : Buffer.front();
        }
        LastPeekEmpty = false;
        return Buffer.front();
    }
    platform::KeyEvent Read() override {
        if (Buffer.empty()) Deliver();
        LastPeekEmpty = false;
        if (Buffer.empty()) {
            ADD_FAILURE() << "the program waits for a key and the script has none left";
            throw std::runtime_error("keyboard script exhausted");
        }
        platform::KeyEvent key = Buffer.front();
        Buffer.pop_front();
        return key;
    }

private:
    bool LastPeekEmpty = false;
    uint64_t LastGeneration = 0;
    void Deliver() {
        if (Bursts.empty()) {
            ADD_FAILURE() << "the program waits for a key and the script has none left";
            throw std::runtime_error("keyboard script exhausted");
        }
        Buffer.insert(Buffer.end(), Bursts.front().begin(), Bursts.front().end());
        Bursts.pop_front();
    }
};

// The screen as 25 lines of text, CP437 line and shade characters as their Unicode glyphs.
struct GlyphOf : UiTest {
    using UiTest::Glyph;
};
inline std::string ScreenAsText(const platform::TextScreen& screen) {
    std::string text;
    for (int row = 1; row <= platform::TextScreen::Rows; ++row) {
        for (int column = 1; column <= platform::TextScreen::Columns; ++column)
            text += GlyphOf::Glyph(screen.At(column, row).Char);
        text += "\n";
    }
    return text;
}

// Compares the screen with test/golden/<name>.txt; ZELK_UPDATE_GOLDEN=1 rewrites the file.
inline void ExpectGoldenScreen(const platform::TextScreen& screen, const std::string& name) {
    const std::string path = std::string(ZELK_SOURCE_DIR) + "/test/golden/" + name + ".txt";
    const std::string actual = ScreenAsText(screen);
    if (const char* update = std::getenv("ZELK_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::ofstream(path) << actual;
        return;
    }
    std::ifstream file(path);
    ASSERT_TRUE(file) << "missing golden screen " << path;
    std::stringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(actual, expected.str()) << "screen differs from " << path;
}

class TypingTest : public UiTest {
protected:
    TypingKeyboard Typing;

    void SetUp() override {
        UiTest::SetUp();
        platform::Machine machine = platform::Pc();
        machine.Keys = &Typing;
        Typing.Screen = &Video.Text;
        platform::Install(machine);
    }

    // Keys typed ahead of the program.
    void TypeAhead(std::initializer_list<platform::KeyEvent> keys) {
        Typing.Buffer.insert(Typing.Buffer.end(), keys);
    }
    // One burst per wait of the program.
    void Type(std::initializer_list<std::vector<platform::KeyEvent>> bursts) {
        Typing.Bursts.insert(Typing.Bursts.end(), bursts);
    }

    void ExpectGolden(const std::string& name) const { ExpectGoldenScreen(Video.Text, name); }
};

}  // namespace uitest
