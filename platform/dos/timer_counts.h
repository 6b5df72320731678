// Counts of the PC's timer chip as seconds and nanoseconds, for the monotonic clock.
#pragma once

#include <stdint.h>

#include "base/types.h"

namespace korvo::dos {

// The timer chip's input clock.
constexpr uint32_t kCountsPerSecond = 1193182;
// Nanoseconds per count in 21-bit fixed point, rounded to nearest: 838.095110... * 2^21.
constexpr uint32_t kNanosPerCountQ21 = 1757612837u;

// Counts below a second (below 2^21) as nanoseconds, within a nanosecond of the exact value:
// the high half of one 32-bit product, which is where the multiplication leaves it.
inline uint32_t CountsToNanoseconds(uint32_t counts) {
  return static_cast<uint32_t>((static_cast<uint64_t>(counts << 11) * kNanosPerCountQ21) >> 32);
}

// A stamp that grows by spans of counts, kept as whole seconds and the counts into the current
// second, and turned into nanoseconds only when read. A span below a second, as between two
// readings of a benchmark iteration, costs an addition and a comparison, the reading one
// multiplication, and nothing is lost to rounding however many spans are added.
class CountStamp {
 public:
  void Add(uint32_t counts) {
    if (counts >= kCountsPerSecond) AddLong(counts);
    else AddShort(counts);
  }
  // A span below a second.
  void AddShort(uint32_t counts) {
    counts_ += counts;
    if (counts_ >= kCountsPerSecond) {
      counts_ -= kCountsPerSecond;
      ++seconds_;
    }
  }
  Stamp Now() const {
    Stamp s;
    s.Seconds = seconds_;
    s.Nanoseconds = CountsToNanoseconds(counts_);
    return s;
  }

 private:
  void AddLong(uint32_t counts);

  uint32_t seconds_ = 0;
  uint32_t counts_ = 0;  // below kCountsPerSecond
};

}  // namespace korvo::dos
