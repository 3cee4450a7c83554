#include "platform/sim/VirtualClock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace sim {

namespace {
// How far the realtime clock may run ahead of the wall clock before it sleeps.
constexpr uint64_t MaxAheadUs = 1000;

uint64_t SteadyNs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}
}  // namespace

VirtualClock::VirtualClock(Pace pace) : pace_(pace) {
    if (pace_ == Pace::Realtime) wallStartNs_ = SteadyNs();
}

uint64_t VirtualClock::WallUs() const { return (SteadyNs() - wallStartNs_) / 1000; }

uint64_t VirtualClock::NowUs() {
    if (pace_ == Pace::Instant) return instantUs_;
    return std::max(WallUs(), aheadUs_);
}

void VirtualClock::Advance(uint64_t us) {
    if (pace_ == Pace::Instant) {
        instantUs_ += us;
        return;
    }
    WaitUntil(NowUs() + us);
}

void VirtualClock::WaitUntil(uint64_t us) {
    if (pace_ == Pace::Instant) {
        instantUs_ = std::max(instantUs_, us);
        return;
    }
    // The one place of the simulated PC that sleeps: realtime pace keeps step with the wall.
    aheadUs_ = std::max(aheadUs_, us);
    const uint64_t wall = WallUs();
    if (aheadUs_ > wall + MaxAheadUs) std::this_thread::sleep_for(std::chrono::microseconds(aheadUs_ - wall));
}

}  // namespace sim
