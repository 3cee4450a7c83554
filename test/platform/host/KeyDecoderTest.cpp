/*
 * Tests KeyDecoder, which turns terminal bytes into BIOS-style key codes with the scan code in the
 * high byte and the character in the low byte, for example 'y' as 0x1579. Bytes go in through Feed
 * and keys come out through Next. Next's second argument says whether more bytes may still come,
 * which decides whether a partial Esc sequence keeps waiting or is resolved.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/KeyDecoder.h"

namespace {

using host::KeyDecoder;
namespace keys = host::keys;

// Feeds everything at once, then drains. With noMoreSoon true, a trailing partial sequence is
// resolved instead of being left pending.
std::vector<platform::KeyEvent> DecodeAll(const std::string& bytes, bool noMoreSoon = true) {
    KeyDecoder decoder;
    decoder.Feed(bytes.data(), bytes.size());
    std::vector<platform::KeyEvent> out;
    platform::KeyEvent key = 0;
    while (decoder.Next(key, noMoreSoon)) out.push_back(key);
    return out;
}

struct Case {
    const char* Name;
    std::string Bytes;
    std::vector<platform::KeyEvent> Keys;
};

TEST(KeyDecoder, TerminalSequencesGiveBiosCodes) {
    // Each escape sequence gives one key, and mouse, focus and UTF-8 bytes give none. An Esc
    // followed by a byte that starts no sequence gives Esc and then that byte's own key, as in
    // alt+x and the cut-off CSI.
    const std::vector<Case> cases = {
        {"enter", "\r", {keys::Enter}},
        {"newline", "\n", {keys::Enter}},
        {"esc", "\x1b", {keys::Esc}},
        {"tab", "\t", {keys::Tab}},
        {"space", " ", {0x3920}},
        {"y and Y", "yY", {0x1579, 0x1559}},
        {"digits", "10", {0x0231, 0x0B30}},
        {"up/down/right/left", "\x1b[A\x1b[B\x1b[C\x1b[D", {keys::Up, keys::Down, keys::Right, keys::Left}},
        {"application cursor", "\x1bOA\x1bOD", {keys::Up, keys::Left}},
        {"modified arrow", "\x1b[1;5C", {keys::Right}},
        {"page up/down", "\x1b[5~\x1b[6~", {keys::PageUp, keys::PageDown}},
        {"xterm F1 F2 F4", "\x1bOP\x1bOQ\x1bOS", {0x3B00, 0x3C00, 0x3E00}},
        {"vt220 F10", "\x1b[21~", {keys::F10}},
        {"rxvt F1 F2 F4", "\x1b[11~\x1b[12~\x1b[14~", {0x3B00, 0x3C00, 0x3E00}},
        {"linux console F1 F2 F4", "\x1b[[A\x1b[[B\x1b[[D", {0x3B00, 0x3C00, 0x3E00}},
        {"esc 0 is F10",
         "\x1b"
         "0",
         {keys::F10}},
        {"esc digits",
         "\x1b"
         "1\x1b"
         "2\x1b"
         "4",
         {0x3B00, 0x3C00, 0x3E00}},
        {"double esc", "\x1b\x1b", {keys::Esc, keys::Esc}},
        {"alt+x", "\x1bx", {keys::Esc, 0x2D78}},
        {"mouse report dropped", "\x1b[<0;10;5M\r", {keys::Enter}},
        {"focus report dropped", "\x1b[I\r", {keys::Enter}},
        {"utf-8 dropped", "\xc3\xa9q", {0x1071}},
        {"cut-off csi", "\x1b[", {keys::Esc, 0x1A5B}},
        // 2^32 + 21 and 2^64 + 21 wrap round to F10's number in 32 and 64 bits.
        {"huge numbers give no key", "\x1b[4294967317~\x1b[18446744073709551637~\x1b[1021~\r", {keys::Enter}},
        {"longer than any key, with its final byte", "\x1b[" + std::string(40, '1') + "~y", {0x1579}},
        {"longer than any key, cut off", "\x1b[" + std::string(40, '1'), {}},
        {"csi cut short by an esc", "\x1b[1\x1b[B", {keys::Down}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeAll(c.Bytes), c.Keys) << c.Name;
    }
}

// While more bytes may come, Esc and then Esc [ stay pending, and the B completes Down. A lone Esc
// becomes Esc only once Next is told that nothing more is coming.
TEST(KeyDecoder, LoneEscWaitsForTheRestOfItsSequence) {
    KeyDecoder decoder;
    platform::KeyEvent key = 0;
    decoder.Feed("\x1b", 1);
    EXPECT_FALSE(decoder.Next(key, false));
    EXPECT_TRUE(decoder.HasPending());
    decoder.Feed("[", 1);
    EXPECT_FALSE(decoder.Next(key, false));
    decoder.Feed("B", 1);
    ASSERT_TRUE(decoder.Next(key, false));
    EXPECT_EQ(key, keys::Down);
    decoder.Feed("\x1b", 1);
    ASSERT_TRUE(decoder.Next(key, true));  // the Esc delay passed
    EXPECT_EQ(key, keys::Esc);
    EXPECT_FALSE(decoder.HasPending());
}

// A sequence longer than any key is dropped to its final byte however its bytes arrive: none of
// it is typed (a "1" in it would choose a menu line).
TEST(KeyDecoder, OverlongSequenceDroppedInPiecesToo) {
    // 46 bytes: Esc, [, forty 1s, then ;1~ and y. Fed one byte at a time, only the y comes out.
    const std::string bytes = "\x1b[" + std::string(40, '1') + ";1~y";
    KeyDecoder decoder;
    std::vector<platform::KeyEvent> keys;
    platform::KeyEvent key = 0;
    for (char c : bytes) {
        decoder.Feed(&c, 1);
        while (decoder.Next(key, false)) keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<platform::KeyEvent>{0x1579}));
    EXPECT_EQ(keys, DecodeAll(bytes));

    // Cut off: once the burst is over, what comes next is typed again.
    decoder.Feed(bytes.data(), 36);
    // The first 36 bytes are Esc, [ and 34 ones with no final byte. They stay pending while more
    // may come and are dropped untyped once the burst is over, after which a typed 1 comes out as
    // 0x0231.
    EXPECT_FALSE(decoder.Next(key, false));
    EXPECT_TRUE(decoder.HasPending());
    EXPECT_FALSE(decoder.Next(key, true));
    EXPECT_FALSE(decoder.HasPending());
    decoder.Feed("1", 1);
    ASSERT_TRUE(decoder.Next(key, false));
    EXPECT_EQ(key, 0x0231);
}

}  // namespace
