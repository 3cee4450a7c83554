// The simulated PC's one clock. Everything that takes time on the simulated PC (drive commands,
// DelayMs, the BIOS tick count, the real-time clock) reads or advances it.
//   Instant:  time moves only when something advances it (a command's duration, a delay, a poll
//             loop waiting for a deadline); runs as fast as the host allows.
//   Realtime: time is the wall clock since start; advancing means waiting for the wall clock.
#pragma once

#include <cstdint>

namespace sim {

enum class Pace : uint8_t { Realtime, Instant };

class VirtualClock {
public:
    explicit VirtualClock(Pace pace);

    Pace GetPace() const { return pace_; }
    // Simulated microseconds since the PC was switched on.
    uint64_t NowUs();
    // Spend `us` microseconds (a delay, the cost of an I/O cycle).
    void Advance(uint64_t us);
    // Wait until simulated time reaches `us` (a poll loop that spins on a busy device).
    void WaitUntil(uint64_t us);

private:
    Pace pace_;
    uint64_t instantUs_ = 0;
    uint64_t wallStartNs_ = 0;
};

}  // namespace sim
