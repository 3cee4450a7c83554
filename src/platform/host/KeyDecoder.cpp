#include "platform/host/KeyDecoder.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace host {

namespace {

constexpr char kEsc = 0x1B;
constexpr size_t kLongestSequence = 32;  // anything longer is not a key: dropped
constexpr int kNoKeyNumber = 1000;       // past every key number a terminal sends: no key

// Scan codes of the printable characters 20h..7Eh on a US keyboard (shifted or not).
constexpr std::array<uint8_t, 95> kPrintableScan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // 20h
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 30h
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // 40h
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // 50h
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // 60h
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // 70h
};

platform::KeyEvent Make(uint8_t scan, uint8_t character) {
    return static_cast<platform::KeyEvent>(scan << 8 | character);
}

// Final byte of a CSI or SS3 sequence without a number: cursor keys, Home/End, F1..F4.
platform::KeyEvent KeyForLetter(char c) {
    switch (c) {
        case 'A':
            return keys::Up;
        case 'B':
            return keys::Down;
        case 'C':
            return keys::Right;
        case 'D':
            return keys::Left;
        case 'H':
            return keys::Home;
        case 'F':
            return keys::End;
        case 'P':
            return keys::F(1);
        case 'Q':
            return keys::F(2);
        case 'R':
            return keys::F(3);
        case 'S':
            return keys::F(4);
        case 'M':
            return keys::Enter;  // keypad Enter in application mode
        default:
            return 0;
    }
}

// CSI <n> ~ : editing keys and function keys (vt220/xterm and rxvt numbering).
platform::KeyEvent KeyForTilde(int n) {
    switch (n) {
        case 1:
        case 7:
            return keys::Home;
        case 2:
            return keys::Insert;
        case 3:
            return keys::Delete;
        case 4:
        case 8:
            return keys::End;
        case 5:
            return keys::PageUp;
        case 6:
            return keys::PageDown;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return keys::F(n - 10);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return keys::F(n - 11);
        case 23:
        case 24:
            return keys::F(n - 12);
        default:
            return 0;
    }
}

// Overlong: longer than any key and still without its final byte (the rest is dropped as it comes).
enum class Parse { Key, NeedMore, Drop, Overlong };

// Parses an escape sequence at the start of `s` (s[0] is Esc, s.size() >= 2).
Parse ParseSequence(const std::string& s, platform::KeyEvent& key, size_t& length) {
    const char intro = s[1];
    if (intro == 'O') {  // SS3: one letter, perhaps after a modifier digit
        size_t i = 2;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        if (i >= s.size()) return Parse::NeedMore;
        length = i + 1;
        key = KeyForLetter(s[i]);
        return key ? Parse::Key : Parse::Drop;
    }
    // CSI
    if (s.size() < 3) return Parse::NeedMore;
    if (s[2] == '[') {  // Linux console F1..F5: ESC [ [ A..E
        if (s.size() < 4) return Parse::NeedMore;
        length = 4;
        if (s[3] >= 'A' && s[3] <= 'E') {
            key = keys::F(s[3] - 'A' + 1);
            return Parse::Key;
        }
        return Parse::Drop;
    }
    size_t i = 2;
    int first = -1;
    bool inFirst = true;
    while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 &&
           static_cast<unsigned char>(s[i]) <= 0x3F) {
        // Capped, so that a huge number neither overflows nor wraps round to a key's number.
        if (s[i] >= '0' && s[i] <= '9' && inFirst)
            first = std::min(kNoKeyNumber, (first < 0 ? 0 : first * 10) + (s[i] - '0'));
        if (s[i] == ';') inFirst = false;
        ++i;
    }
    if (i >= s.size()) return i >= kLongestSequence ? Parse::Overlong : Parse::NeedMore;
    const unsigned char last = static_cast<unsigned char>(s[i]);
    if (last < 0x40 || last > 0x7E) {  // cut short by a control byte (an Esc): that byte starts anew
        length = i;
        return Parse::Drop;
    }
    length = i + 1;
    // However its bytes arrive: not a key once it is longer than any key.
    if (i >= kLongestSequence) return Parse::Drop;
    const bool privateMarker = s[2] == '<' || s[2] == '=' || s[2] == '>' || s[2] == '?';  // mouse, reports
    if (privateMarker) return Parse::Drop;
    const char final = s[i];
    key = final == '~' ? KeyForTilde(first) : KeyForLetter(final);
    return key ? Parse::Key : Parse::Drop;
}

}  // namespace

platform::KeyEvent KeyForCharacter(unsigned char c) {
    switch (c) {
        case '\r':
        case '\n':
            return keys::Enter;
        case '\t':
            return keys::Tab;
        case 0x08:
        case 0x7F:
            return keys::Backspace;
        case 0x1B:
            return keys::Esc;
        default:
            break;
    }
    if (c >= 0x20 && c <= 0x7E) return Make(kPrintableScan[c - 0x20], c);
    if (c >= 0x01 && c <= 0x1A) return Make(kPrintableScan['a' + c - 1 - 0x20], c);  // Ctrl+letter
    return 0;
}

bool KeyDecoder::Next(platform::KeyEvent& key, bool noMoreSoon) {
    while (!pending_.empty()) {
        if (dropping_) {
            // The rest of an overlong sequence: its parameter bytes, then its final byte.
            const unsigned char c = static_cast<unsigned char>(pending_[0]);
            if (c >= 0x20 && c <= 0x7E) pending_.erase(0, 1);
            dropping_ = c >= 0x20 && c <= 0x3F;
            continue;
        }
        if (pending_[0] != kEsc) {
            const unsigned char c = static_cast<unsigned char>(pending_[0]);
            pending_.erase(0, 1);
            key = KeyForCharacter(c);
            if (key) return true;
            continue;  // a byte no PC key gives (UTF-8, NUL)
        }
        if (pending_.size() == 1) {
            if (!noMoreSoon) return false;
            pending_.clear();
            key = keys::Esc;
            return true;
        }
        const char second = pending_[1];
        if (second == '[' || second == 'O') {
            size_t length = 0;
            switch (ParseSequence(pending_, key, length)) {
                case Parse::Key:
                    pending_.erase(0, length);
                    return true;
                case Parse::Drop:
                    pending_.erase(0, length ? length : pending_.size());
                    continue;
                case Parse::Overlong:
                    pending_.clear();
                    dropping_ = true;
                    continue;
                case Parse::NeedMore:
                    if (!noMoreSoon) return false;
                    break;  // an Esc, then the rest as typed
            }
        } else if (second >= '0' && second <= '9') {
            pending_.erase(0, 2);
            key = keys::F(second == '0' ? 10 : second - '0');
            return true;
        }
        pending_.erase(0, 1);
        key = keys::Esc;
        return true;
    }
    if (noMoreSoon) dropping_ = false;  // the burst is over: what comes next is typed
    return false;
}

}  // namespace host
