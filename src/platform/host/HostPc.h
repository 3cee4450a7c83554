// This computer as a PC, apart from its ports (ZELK_BUS=ports supplies those): the BIOS clock from
// the system clocks, a text screen in memory (shown by the terminal front end) and DOS answers.
// The program sees video mode 3, or 7 when the terminal has no colours; Windows is absent
// (query answers 00h); the DOS version is 7.10, as the DOS of a boot diskette made today would be
// and as the built-in bay says, so the 6.20 mode switch does not happen here.
#pragma once

#include "platform/Pc.h"

namespace host {

class LocalClock : public platform::BiosClock {
public:
    // `busSettles`: the settle delays of the ATA protocol (DelayNs) are waited out, as a drive on
    // the legacy ports needs. Through SAT no bus is driven by the program, so they cost nothing.
    explicit LocalClock(bool busSettles = true) : busSettles_(busSettles) {}
    uint32_t Ticks() override;
    uint64_t MonotonicTicks() override;
    platform::RtcTime ReadTime() override;
    platform::RtcDate ReadDate() override;
    void DelayMs(uint32_t ms) override;
    void DelayNs(uint32_t ns) override;

private:
    bool busSettles_;
};

class LocalVideo : public platform::Video {
public:
    static constexpr uint8_t ColourMode = 3;
    static constexpr uint8_t MonoMode = 7;
    explicit LocalVideo(uint8_t mode) : mode_(mode) {}
    uint8_t GetMode() override { return mode_; }
    // As the BIOS does: the text modes clear the screen and home the cursor.
    void SetMode(uint8_t mode) override;
    platform::TextScreen& Screen() override { return screen_; }

private:
    uint8_t mode_;
    platform::TextScreen screen_;
};

class LocalDos : public platform::Dos {
public:
    static constexpr platform::DosVersion Reported{7, 10};
    platform::DosVersion Version() override { return Reported; }
    uint8_t WindowsQuery() override { return 0x00; }
};

}  // namespace host
