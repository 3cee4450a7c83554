// Turns what a terminal sends for a key press into BIOS key codes (scan << 8 | character).
// Understands the sequences of xterm and its kin (CSI and SS3, with modifiers), rxvt and the Linux
// console. A lone Esc is only known once no further byte came within the Esc delay; Esc followed
// at once by a digit is a function key (Esc 1 = F1 ... Esc 9 = F9, Esc 0 = F10), for terminals
// that keep F10 for their own menu. Esc followed by another character (Alt+key) gives Esc and then
// that key. Sequences for keys the PC keyboard does not have are dropped.
#pragma once

#include <cstddef>
#include <string>

#include "platform/Pc.h"

namespace host {

namespace keys {
inline constexpr platform::KeyEvent Enter = 0x1C0D, Esc = 0x011B, Tab = 0x0F09, Backspace = 0x0E08;
inline constexpr platform::KeyEvent Up = 0x4800, Down = 0x5000, Left = 0x4B00, Right = 0x4D00;
inline constexpr platform::KeyEvent PageUp = 0x4900, PageDown = 0x5100, Home = 0x4700, End = 0x4F00;
inline constexpr platform::KeyEvent Insert = 0x5200, Delete = 0x5300;
inline constexpr platform::KeyEvent F1 = 0x3B00, F10 = 0x4400, F11 = 0x8500, F12 = 0x8600;
constexpr platform::KeyEvent F(int n) {
    return n <= 10 ? static_cast<platform::KeyEvent>((0x3A + n) << 8) : (n == 11 ? F11 : F12);
}
}  // namespace keys

class KeyDecoder {
public:
    void Feed(const char* bytes, size_t count) { pending_.append(bytes, count); }
    // The next complete key. When the bytes held could still be the start of a longer sequence,
    // waits for more unless `noMoreSoon` (the Esc delay has passed, or the input ended).
    bool Next(platform::KeyEvent& key, bool noMoreSoon);
    // Bytes held that do not make a key yet (an Esc waiting for the rest of its sequence).
    bool HasPending() const { return !pending_.empty() || dropping_; }

private:
    std::string pending_;
    bool dropping_ = false;  // inside a sequence longer than any key, until its final byte
};

// The BIOS code of a plain character key on a US keyboard (0 for bytes no key gives).
platform::KeyEvent KeyForCharacter(unsigned char c);

}  // namespace host
