#include "platform/host/HostPc.h"

#include <time.h>

#include "platform/host/Clocks.h"

namespace host {

namespace {

uint8_t Bcd(int value) { return static_cast<uint8_t>((value / 10) << 4 | (value % 10)); }

tm LocalAt(time_t when) {
    tm local{};
    localtime_r(&when, &local);
    return local;
}

tm LocalNow() { return LocalAt(time(nullptr)); }

}  // namespace

uint32_t LocalClock::Ticks() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Seconds and fraction from the one reading, so the count never jumps back at a second's edge.
    const tm local = LocalAt(now.tv_sec);
    const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec / 1e9;
    return static_cast<uint32_t>(seconds * TicksPerSecond);
}

uint64_t LocalClock::MonotonicTicks() {
    // Time-outs do not count the time the process was stopped.
    return static_cast<uint64_t>(static_cast<double>(RunningMonotonicUs()) * TicksPerSecond / 1e6);
}

platform::RtcTime LocalClock::ReadTime() {
    const tm local = LocalNow();
    return {Bcd(local.tm_hour), Bcd(local.tm_min), Bcd(local.tm_sec)};
}

platform::RtcDate LocalClock::ReadDate() {
    const tm local = LocalNow();
    const int year = local.tm_year + 1900;
    return {Bcd(year / 100), Bcd(year % 100), Bcd(local.tm_mon + 1), Bcd(local.tm_mday)};
}

void LocalClock::DelayMs(uint32_t ms) {
    timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0) {
    }
}

void LocalClock::DelayNs(uint32_t ns) {
    if (!busSettles_) return;
    // Too short to sleep: spin on the clock.
    const uint64_t until = MonotonicUs() * 1000u + ns;
    while (MonotonicUs() * 1000u < until) {
    }
}

void LocalVideo::SetMode(uint8_t mode) {
    if (mode != 2 && mode != 3 && mode != 7) return;
    mode_ = mode;
    screen_.Cells.fill(platform::Cell{});
    screen_.CursorX = screen_.CursorY = 1;
    ++screen_.Generation;
}

}  // namespace host
