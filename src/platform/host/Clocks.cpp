/*
 * Reads the system monotonic clocks in microseconds and builds a running time that leaves out
 * stops: a SIGCONT handler counts continues, and RunningClock, on seeing that count change, adds
 * the gap since its previous reading to the stopped total it subtracts from every reading.
 */
#include "platform/host/Clocks.h"

#include <signal.h>
#include <time.h>

namespace host {

namespace {
uint64_t Read(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    // Truncates below a microsecond: 2 s and 999 ns give 2000000.
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

volatile sig_atomic_t continuesSeen = 0;

void OnContinue(int) { NoteContinued(); }

void WatchContinues() {
    struct sigaction current {};
    sigaction(SIGCONT, nullptr, &current);
    if (current.sa_handler != SIG_DFL) return;  // the terminal's handler counts them
    struct sigaction action {};
    action.sa_handler = OnContinue;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCONT, &action, nullptr);
}
}  // namespace

uint64_t CoarseMonotonicUs() { return Read(CLOCK_MONOTONIC_COARSE); }
uint64_t MonotonicUs() { return Read(CLOCK_MONOTONIC); }

void NoteContinued() { continuesSeen = continuesSeen + 1; }

uint64_t RunningClock::Read(uint64_t nowUs, unsigned continues) {
    if (!started_) {
        started_ = true;
        continues_ = continues;
    } else if (continues != continues_) {
        continues_ = continues;
        // For example, readings of 100 and then 5100 us across a SIGCONT add 5000 to the stopped
        // total, so 100 is returned again.
        stoppedUs_ += nowUs - lastUs_;
    }
    lastUs_ = nowUs;
    return nowUs - stoppedUs_;
}

uint64_t RunningMonotonicUs() {
    static RunningClock clock;
    static const bool watching = (WatchContinues(), true);
    (void)watching;
    return clock.Read(CoarseMonotonicUs(), static_cast<unsigned>(continuesSeen));
}

}  // namespace host
