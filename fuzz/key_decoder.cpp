// The terminal key decoder on any bytes a terminal (or a paste, or line noise) can send. The first
// byte sets how the rest arrives: in pieces of 1..16 bytes, each piece followed by the keys it
// completes, with "more may come" until the last. What must hold besides the sanitizers' silence:
//   - decoding ends, and every byte held is given up once no more can come;
//   - no key is 0, and there are never more keys than bytes;
//   - the keys do not depend on how the bytes were cut into pieces (one piece gives the same).
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/host/KeyDecoder.h"

namespace {

[[noreturn]] void Violation(const char* what) {
    std::fprintf(stderr, "INVARIANT VIOLATED: %s\n", what);
    std::abort();
}

// Takes the keys the decoder can give now; at most one per byte fed, or the decoder is looping.
void Drain(host::KeyDecoder& decoder, bool noMoreSoon, size_t bytesFed,
           std::vector<platform::KeyEvent>& keys) {
    platform::KeyEvent key = 0;
    while (decoder.Next(key, noMoreSoon)) {
        if (key == 0) Violation("key 0");
        keys.push_back(key);
        if (keys.size() > bytesFed) Violation("more keys than bytes");
    }
}

std::vector<platform::KeyEvent> Decode(const char* bytes, size_t size, size_t piece) {
    host::KeyDecoder decoder;
    std::vector<platform::KeyEvent> keys;
    for (size_t at = 0; at < size; at += piece) {
        const size_t n = std::min(piece, size - at);
        decoder.Feed(bytes + at, n);
        Drain(decoder, false, at + n, keys);
    }
    Drain(decoder, true, size, keys);
    if (decoder.HasPending()) Violation("bytes held after the input ended");
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t piece = data[0] % 16 + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    if (Decode(bytes, size - 1, piece) != Decode(bytes, size - 1, size))
        Violation("keys depend on the pieces");
    return 0;
}
