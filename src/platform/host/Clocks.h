// Cheap clocks of this computer. The coarse one is read through the vDSO without a system call
// (a few milliseconds of resolution): what the rate limits of the screen and keyboard use.
#pragma once

#include <cstdint>

namespace host {

uint64_t CoarseMonotonicUs();
uint64_t MonotonicUs();

}  // namespace host
