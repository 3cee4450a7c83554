/*
 * Holds the one installed Machine for the process; Install swaps it in by value and returns the
 * previous one for restoring.
 */
#include "platform/Pc.h"

#include <cstdio>

namespace platform {

namespace {
Machine installed;
}

Machine Install(const Machine& machine) {
    Machine previous = installed;
    installed = machine;
    return previous;
}

Machine& Pc() { return installed; }

void Dos::WriteStdout(const char* text) {
    std::fputs(text, stdout);
    // Flushed so the message shows at once.
    std::fflush(stdout);
}

void Dos::WriteStderr(const char* text) { std::fputs(text, stderr); }

}  // namespace platform
