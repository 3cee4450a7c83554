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
constexpr platform::KeyEvent KeyEnter = 0x1C0D, KeyEsc = 0x011B, KeyTab = 0x0F09, KeySpace = 0x3920,
                             KeyLeft = 0x4B00, KeyRight = 0x4D00, KeyUp = 0x4800, KeyDown = 0x5000,
                             KeyPageUp = 0x4900, KeyPageDown = 0x5100, KeyF1 = 0x3B00, KeyF2 = 0x3C00,
                             KeyF4 = 0x3E00, KeyF10 = 0x4400, KeyA = 0x1E61;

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
