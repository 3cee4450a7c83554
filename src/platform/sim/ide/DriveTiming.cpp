/*
 * Turns an LBA into simulated microseconds from a remembered head position. Seek and Media move
 * head_ and Access adds the rotational wait, so each call sees where the previous one left the
 * heads.
 */
#include "platform/sim/ide/DriveTiming.h"

#include <cmath>

namespace sim::ide {

double DriveTiming::SectorUs(uint32_t lba) const {
    // This is the share of the drive lying before lba. At LBA 0 a sector takes 512/12 ≈ 42.7 us;
    // near the last sector it takes about 512/6 ≈ 85.3 us.
    double share = static_cast<double>(lba) / sectors_;
    return 512.0 / (OuterBytesPerUs - (OuterBytesPerUs - InnerBytesPerUs) * share);
}

uint64_t DriveTiming::Seek(uint32_t lba) {
    if (zero_) return 0;
    uint32_t from = head_;
    head_ = lba;
    // Sectors of one track at this zone: what passes under the head in one revolution.
    double track = RevolutionUs / SectorUs(lba);
    double distance = from > lba ? from - lba : lba - from;
    // A move of less than one track (about 260 sectors at LBA 0) costs no seek.
    if (distance < track) return 0;
    return static_cast<uint64_t>(TrackToTrackUs + FullStrokeExtraUs * std::sqrt(distance / sectors_));
}

uint64_t DriveTiming::Access(uint32_t lba, uint64_t nowUs) {
    if (zero_) return 0;
    if (lba == head_) return 0;
    uint64_t seek = Seek(lba);
    double track = RevolutionUs / SectorUs(lba);
    double target = std::fmod(lba / track, 1.0);
    double angle = static_cast<double>((nowUs + seek) % RevolutionUs) / RevolutionUs;
    double wait = std::fmod(target - angle + 1.0, 1.0);
    return seek + static_cast<uint64_t>(wait * RevolutionUs);
}

uint64_t DriveTiming::Media(uint32_t lba, uint32_t count) {
    if (zero_) return 0;
    head_ = lba + count;
    if (head_ >= sectors_) head_ = sectors_ - 1;
    return static_cast<uint64_t>(count * SectorUs(lba + count / 2));
}

}  // namespace sim::ide
