#include "platform/host/Clocks.h"

#include <time.h>

namespace host {

namespace {
uint64_t Read(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}
}  // namespace

uint64_t CoarseMonotonicUs() { return Read(CLOCK_MONOTONIC_COARSE); }
uint64_t MonotonicUs() { return Read(CLOCK_MONOTONIC); }

}  // namespace host
