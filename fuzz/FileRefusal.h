// What the bay-file and state-file targets ask of a refused file, besides the sanitizers' silence:
// one line of bounded length, free of control characters, at a position inside the text.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sim/TomlInput.h"

namespace fuzzcheck {

[[noreturn]] inline void Violation(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "INVARIANT VIOLATED: %s %s\n", what, detail.c_str());
    std::abort();
}

inline void CheckRefusal(const sim::FileError& error) {
    const std::string message = error.Message();
    if (message.size() > 300) Violation("message longer than 300 characters:", message);
    for (unsigned char c : message)
        if (c < 0x20 || c == 0x7F) Violation("control character in the message:", message);
    if (error.Line < 0 || error.Column < 0) Violation("position before the text:", message);
}

}  // namespace fuzzcheck
