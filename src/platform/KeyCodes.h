// BIOS keyboard codes (INT 16h KeyEvent = scan code << 8 | character code) of the keys the system
// tests, and the US-layout scan code of a typed character. Shared by the keyboards of the
// simulated PC, the terminal front end and the tests' key scripts.
#pragma once

#include <cstdint>

#include "platform/Pc.h"

namespace platform::keys {

inline constexpr KeyEvent Enter = 0x1C0D;
inline constexpr KeyEvent Esc = 0x011B;
inline constexpr KeyEvent Tab = 0x0F09;
inline constexpr KeyEvent Space = 0x3920;
inline constexpr KeyEvent Backspace = 0x0E08;
inline constexpr KeyEvent Left = 0x4B00;
inline constexpr KeyEvent Right = 0x4D00;
inline constexpr KeyEvent Up = 0x4800;
inline constexpr KeyEvent Down = 0x5000;
inline constexpr KeyEvent PgUp = 0x4900;
inline constexpr KeyEvent PgDn = 0x5100;
inline constexpr KeyEvent F1 = 0x3B00;
inline constexpr KeyEvent F2 = 0x3C00;
inline constexpr KeyEvent F4 = 0x3E00;
inline constexpr KeyEvent F10 = 0x4400;

// Scan code of the key that types `c` on a US keyboard (0 for characters without a key).
constexpr uint8_t ScanOf(char c) {
    constexpr const char* Rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
    constexpr const char* Shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
    constexpr uint8_t First[] = {0x02, 0x10, 0x1E, 0x2B};
    switch (c) {
        case ' ':
            return 0x39;
        case '\r':
            return 0x1C;
        case '\t':
            return 0x0F;
        case 0x1B:
            return 0x01;
        case '\b':
            return 0x0E;
        default:
            break;
    }
    for (int r = 0; r < 4; ++r)
        for (int i = 0; Rows[r][i]; ++i)
            if (Rows[r][i] == c || Shifted[r][i] == c) return static_cast<uint8_t>(First[r] + i);
    return 0;
}

// The KeyEvent of a typed character ('\n' counts as Enter).
constexpr KeyEvent FromChar(char c) {
    if (c == '\n') c = '\r';
    return static_cast<KeyEvent>(ScanOf(c) << 8 | static_cast<uint8_t>(c));
}

static_assert(FromChar('\r') == Enter && FromChar(0x1B) == Esc && FromChar('\t') == Tab &&
              FromChar(' ') == Space);
static_assert(FromChar('y') == 0x1579 && FromChar('Y') == 0x1559 && FromChar('1') == 0x0231);

}  // namespace platform::keys
