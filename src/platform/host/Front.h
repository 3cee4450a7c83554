// The user's side of the PC: the installed PC's video and keyboard as the user meets them. The
// video keeps the PC's own mode and cell screen (the simulated PC's, or this computer's) and shows
// that screen in the terminal; the keyboard gives the PC's own queued keys first, then what the
// user types (or what standard input holds when there is no terminal); DOS keeps the PC's answers
// and hands the terminal back before plain output.
#pragma once

#include "platform/Pc.h"
#include "platform/host/KeyInput.h"
#include "platform/host/Terminal.h"

namespace host {

// Exit status when the program waits for a key after standard input has ended.
inline constexpr int ExitInputEnded = 251;

class FrontVideo : public platform::Video {
public:
    FrontVideo(platform::Video& inner, Terminal* terminal) : inner_(inner), terminal_(terminal) {}
    uint8_t GetMode() override { return inner_.GetMode(); }
    void SetMode(uint8_t mode) override { inner_.SetMode(mode); }
    platform::TextScreen& Screen() override { return inner_.Screen(); }
    void Present() override;
    // Shows the screen now (the program is about to wait for a key).
    void Flush();
    // Shows it if the last flush is old enough (cheap; called from keyboard polls and from every
    // port read and clock reading, several times per drive command).
    void Tick() {
        if (terminal_) terminal_->Show(inner_.Screen(), false);
    }

private:
    platform::Video& inner_;
    Terminal* terminal_;
};

// The PC's ports and clock, unchanged, except that every call shows a pending frame when the last
// flush is old enough: every wait of the program (a status poll, a time-out, a delay) goes
// through them, so the terminal follows the screen within a flush interval whatever backend answers.
// The check is a coarse clock read through the vDSO: no system call per command.
class FrontPorts : public platform::PortIo {
public:
    FrontPorts(platform::PortIo& inner, FrontVideo& video) : inner_(inner), video_(video) {}
    uint8_t In8(uint16_t port) override;
    void Out8(uint16_t port, uint8_t value) override { inner_.Out8(port, value); }
    void InStr32(uint16_t port, uint32_t* dest, size_t dwords) override {
        inner_.InStr32(port, dest, dwords);
    }
    void OutStr32(uint16_t port, const uint32_t* src, size_t dwords) override {
        inner_.OutStr32(port, src, dwords);
    }

private:
    platform::PortIo& inner_;
    FrontVideo& video_;
};

class FrontClock : public platform::BiosClock {
public:
    // The longest piece of a delay between two looks at the screen.
    static constexpr uint32_t DelaySliceMs = 5;

    FrontClock(platform::BiosClock& inner, FrontVideo& video) : inner_(inner), video_(video) {}
    uint32_t Ticks() override;
    uint64_t MonotonicTicks() override;
    platform::RtcTime ReadTime() override { return inner_.ReadTime(); }
    platform::RtcDate ReadDate() override { return inner_.ReadDate(); }
    void DelayMs(uint32_t ms) override;
    void DelayNs(uint32_t ns) override;

private:
    platform::BiosClock& inner_;
    FrontVideo& video_;
};

class FrontKeyboard : public platform::Keyboard {
public:
    FrontKeyboard(platform::Keyboard* inner, KeyInput& input, FrontVideo& video, Terminal* terminal)
        : inner_(inner), input_(input), video_(video), terminal_(terminal) {}
    platform::KeyEvent Peek() override;
    platform::KeyEvent Read() override;

private:
    [[noreturn]] void InputEnded();
    platform::Keyboard* inner_;
    KeyInput& input_;
    FrontVideo& video_;
    Terminal* terminal_;
};

class FrontDos : public platform::Dos {
public:
    FrontDos(platform::Dos& inner, Terminal* terminal) : inner_(inner), terminal_(terminal) {}
    platform::DosVersion Version() override { return inner_.Version(); }
    uint8_t WindowsQuery() override { return inner_.WindowsQuery(); }
    void WriteStdout(const char* text) override;
    void WriteStderr(const char* text) override;

private:
    platform::Dos& inner_;
    Terminal* terminal_;
};

}  // namespace host
