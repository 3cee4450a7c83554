// How long a simulated drive takes, in simulated microseconds. A 5,400 rpm drive of its era:
//   command overhead   300 us for every command (firmware, bus turnaround)
//   seek               none to the sector under the head (sequential access, look-ahead);
//                      otherwise 1 ms track-to-track plus up to 17 ms more, growing with the square
//                      root of the distance as a share of the whole drive (full stroke 18 ms)
//   rotation           11,111 us per revolution; after a seek the drive waits until the target
//                      sector comes round (the platter's angle follows simulated time)
//   media rate         zoned: 12 MB/s at LBA 0 falling linearly to 6 MB/s at the last sector
//   buffer / vendor    READ/WRITE BUFFER, IDENTIFY, SET FEATURES: the overhead only; SMART and vendor
//                      log commands 2 ms; a reserved-area or log-page write one revolution more
//   software reset     40 ms until the drive is ready again
// With `timing = "zero"` every duration is 0. A QUICK TEST of a healthy drive takes about a minute of
// simulated time; a COMPREHENSIVE TEST of 10 GB about 20 minutes.
#pragma once

#include <cstdint>

namespace sim::ide {

class DriveTiming {
public:
    static constexpr uint64_t OverheadUs = 300;
    static constexpr uint64_t RevolutionUs = 11111;
    static constexpr uint64_t VendorUs = 2000;
    static constexpr uint64_t ResetUs = 40000;
    static constexpr double TrackToTrackUs = 1000, FullStrokeExtraUs = 17000;
    static constexpr double OuterBytesPerUs = 12.0, InnerBytesPerUs = 6.0;

    DriveTiming(uint32_t sectors, bool zero) : sectors_(sectors ? sectors : 1), zero_(zero) {}

    bool Zero() const { return zero_; }
    uint64_t Overhead() const { return zero_ ? 0 : OverheadUs; }
    uint64_t Vendor() const { return zero_ ? 0 : VendorUs; }
    uint64_t Revolution() const { return zero_ ? 0 : RevolutionUs; }
    uint64_t Reset() const { return zero_ ? 0 : ResetUs; }

    // Moves the heads to `lba` (a SEEK): the seek time.
    uint64_t Seek(uint32_t lba);
    // Brings `lba` under the head at simulated time `nowUs`: seek plus rotational latency.
    uint64_t Access(uint32_t lba, uint64_t nowUs);
    // Passes `count` sectors from `lba` under the head; the heads end after them.
    uint64_t Media(uint32_t lba, uint32_t count);

private:
    double SectorUs(uint32_t lba) const;
    uint32_t sectors_;
    bool zero_;
    uint32_t head_ = 0;  // LBA under the head
};

}  // namespace sim::ide
