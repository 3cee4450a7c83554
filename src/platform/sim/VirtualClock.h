// The simulated PC's one clock. Everything that takes time on the simulated PC (drive commands,
// DelayMs, the BIOS tick count, the real-time clock) reads or advances it.
//   Instant:  time moves only when something advances it (a command's duration, a delay, a poll
//             loop waiting for a deadline); runs as fast as the host allows.
//   Realtime: time is the wall clock since start; advancing means waiting for the wall clock.
//             Small advances (an I/O cycle, a 400 ns settle) are owed rather than slept one by
//             one: the clock may run up to a millisecond ahead of the wall clock and then sleeps
//             the difference, so it never goes backwards and never lags a requested delay.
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
    uint64_t aheadUs_ = 0;  // Realtime: simulated time already promised beyond the wall clock
    uint64_t WallUs() const;
};

}  // namespace sim
