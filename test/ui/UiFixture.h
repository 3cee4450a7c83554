// A tiny PC for the console and toolkit tests: a screen, a scripted keyboard and a clock that
// counts delays. Reading from an empty keyboard fails the test and answers Esc so that a modal
// loop still ends.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/KeyCodes.h"
#include "platform/Pc.h"
#include "ui/Console.h"

namespace uitest {

class FakeClock : public platform::BiosClock {
public:
    std::vector<uint32_t> Delays;
    std::function<void()> OnDelay;  // runs at each delay, to look at the screen mid-animation
    uint32_t Ticks() override { return 0; }
    uint64_t MonotonicTicks() override { return 0; }
    platform::RtcTime ReadTime() override { return {}; }
    platform::RtcDate ReadDate() override { return {}; }
    void DelayMs(uint32_t ms) override {
        Delays.push_back(ms);
        if (OnDelay) OnDelay();
    }
    void DelayNs(uint32_t) override {}
};

class FakeKeyboard : public platform::Keyboard {
public:
    std::deque<platform::KeyEvent> Queue;
    int Reads = 0;
    std::function<void()> OnRead;  // runs before each read, to look at a dialog while it waits
    platform::KeyEvent Peek() override { return Queue.empty() ? 0 : Queue.front(); }
    platform::KeyEvent Read() override {
        ++Reads;
        if (OnRead) OnRead();
        if (Queue.empty()) {
            ADD_FAILURE() << "keyboard read with no key left";
            return 0x011B;
        }
        platform::KeyEvent key = Queue.front();
        Queue.pop_front();
        return key;
    }
};

class FakeVideo : public platform::Video {
public:
    platform::TextScreen Text;
    int Presents = 0;
    uint8_t GetMode() override { return 3; }
    void SetMode(uint8_t) override {}
    platform::TextScreen& Screen() override { return Text; }
    void Present() override { ++Presents; }
};

// BIOS values of the keys the dialogs use.
namespace keys = platform::keys;
constexpr platform::KeyEvent KeyEnter = keys::Enter, KeyEsc = keys::Esc, KeyTab = keys::Tab,
                             KeySpace = keys::Space, KeyLeft = keys::Left, KeyRight = keys::Right,
                             KeyUp = keys::Up, KeyDown = keys::Down, KeyPageUp = keys::PgUp,
                             KeyPageDown = keys::PgDn, KeyF1 = keys::F1, KeyF2 = keys::F2, KeyF4 = keys::F4,
                             KeyF10 = keys::F10, KeyA = keys::FromChar('a');

class UiTest : public ::testing::Test {
protected:
    FakeClock Clock;
    FakeKeyboard Keys;
    FakeVideo Video;
    platform::Machine Previous;

    void SetUp() override {
        platform::Machine machine;
        machine.Clock = &Clock;
        machine.Keys = &Keys;
        machine.Display = &Video;
        Previous = platform::Install(machine);
        SetTextAttr(0x07);
    }
    void TearDown() override { platform::Install(Previous); }

    void Push(std::initializer_list<platform::KeyEvent> keys) { Keys.Queue.insert(Keys.Queue.end(), keys); }
    platform::TextScreen& Screen() { return Video.Text; }
    const platform::Cell& At(int column, int row) { return Video.Text.At(column, row); }

    // One row as text: CP437 line, shade and block characters as their Unicode glyphs.
    std::string Row(int row) const {
        std::string text;
        for (int column = 1; column <= platform::TextScreen::Columns; ++column)
            text += Glyph(Video.Text.At(column, row).Char);
        return text;
    }
    // Columns first..last of one row as text.
    std::string Span(int row, int first, int last) const {
        std::string text;
        for (int column = first; column <= last; ++column) text += Glyph(Video.Text.At(column, row).Char);
        return text;
    }
    // The attributes of columns first..last of one row, as hex pairs separated by blanks.
    std::string Attrs(int row, int first, int last) const {
        std::string text;
        char pair[4];
        for (int column = first; column <= last; ++column) {
            snprintf(pair, sizeof pair, "%02X", Video.Text.At(column, row).Attr);
            if (!text.empty()) text += ' ';
            text += pair;
        }
        return text;
    }

    static std::string Glyph(uint8_t c) {
        switch (c) {
            case 0xDA:
                return "┌";
            case 0xBF:
                return "┐";
            case 0xC0:
                return "└";
            case 0xD9:
                return "┘";
            case 0xC4:
                return "─";
            case 0xB3:
                return "│";
            case 0xC9:
                return "╔";
            case 0xBB:
                return "╗";
            case 0xC8:
                return "╚";
            case 0xBC:
                return "╝";
            case 0xCD:
                return "═";
            case 0xBA:
                return "║";
            case 0xB1:
                return "▒";
            case 0xDC:
                return "▄";
            default:
                break;
        }
        if (c >= 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
        return "?";
    }
};

}  // namespace uitest
