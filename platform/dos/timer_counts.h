// Counts of the PC's timer chip as seconds and nanoseconds, for the monotonic clock.
#pragma once

#include <stdint.h>

#include "base/types.h"

namespace korvo::dos {

// The timer chip's input clock.
constexpr uint32_t kCountsPerSecond = 1193182;
// Nanoseconds per count in 22-bit fixed point, rounded to nearest: 838.095110... * 2^22.
constexpr uint64_t kNanosPerCountQ22 = 3515225674u;

// Timer counts as seconds and nanoseconds, without 64-bit division.
Stamp CountsToStamp(uint32_t counts);
// a + b, nanoseconds kept below one second.
Stamp AddStamps(const Stamp& a, const Stamp& b);

// A stamp that grows by spans of counts. A span below kQuickSpan, as between two readings of
// a benchmark iteration, costs one multiplication and no division; what the fixed point
// leaves below a nanosecond is carried, so that many small spans add up to the whole one.
class CountStamp {
 public:
  static constexpr uint32_t kQuickSpan = 1u << 21;  // about 1.76 s

  void Add(uint32_t counts) {
    if (counts >= kQuickSpan) {
      AddLong(counts);
      return;
    }
    uint64_t q22 = static_cast<uint64_t>(counts) * static_cast<uint32_t>(kNanosPerCountQ22) + fraction_;
    fraction_ = static_cast<uint32_t>(q22) & ((1u << 22) - 1);
    // Below 1.76 s of nanoseconds, so the sum stays within 32 bits.
    uint32_t nanos = now_.Nanoseconds + static_cast<uint32_t>(q22 >> 22);
    if (nanos >= 1000000000u) CarrySeconds(nanos);
    now_.Nanoseconds = nanos;
  }
  const Stamp& Now() const { return now_; }

 private:
  void AddLong(uint32_t counts);
  void CarrySeconds(uint32_t& nanos);

  Stamp now_;
  uint32_t fraction_ = 0;  // below a nanosecond, in 22-bit fixed point
};

}  // namespace korvo::dos
