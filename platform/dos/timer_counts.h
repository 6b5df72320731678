// Counts of the PC's timer chip as seconds and nanoseconds, for the monotonic clock.
#pragma once

#include <stdint.h>

#include "platform/types.h"

namespace korvo::dos {

// The timer chip's input clock.
constexpr uint32_t kCountsPerSecond = 1193182;
// Nanoseconds per count in 22-bit fixed point, rounded to nearest: 838.095110... * 2^22.
constexpr uint64_t kNanosPerCountQ22 = 3515225674u;

// Timer counts as seconds and nanoseconds, without 64-bit division.
Stamp CountsToStamp(uint32_t counts);
// a + b, nanoseconds kept below one second.
Stamp AddStamps(const Stamp& a, const Stamp& b);

}  // namespace korvo::dos
