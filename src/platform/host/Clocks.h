// Cheap clocks of this computer. The coarse one is read through the vDSO without a system call
// (a few milliseconds of resolution): what the rate limits of the screen and keyboard use.
#pragma once

#include <cstdint>

namespace host {

uint64_t CoarseMonotonicUs();
uint64_t MonotonicUs();

// Monotonic time that leaves out the spans in which the process was stopped (Ctrl-Z, SIGSTOP),
// so a drive is not timed out for the time nobody looked at it. A stop cannot be seen, only the
// SIGCONT that ends it: the span between the last reading before a SIGCONT and the first one after
// it is taken as stopped. The ATA waits read the clock without pause, so that span is the stop.
class RunningClock {
public:
    // `nowUs` a monotonic reading, `continues` how many SIGCONTs arrived so far.
    uint64_t Read(uint64_t nowUs, unsigned continues);

private:
    bool started_ = false;
    uint64_t lastUs_ = 0, stoppedUs_ = 0;
    unsigned continues_ = 0;
};

// CoarseMonotonicUs() through one RunningClock for the process; the first call installs a SIGCONT
// handler that counts (unless another handler is there, which then calls NoteContinued()). The
// coarse clock: its few milliseconds are far below the 55 ms of a BIOS tick that the time-outs
// count, and the ATA waits read it several times per command.
uint64_t RunningMonotonicUs();
// Async-signal-safe: for SIGCONT handlers.
void NoteContinued();

}  // namespace host
