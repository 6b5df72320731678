#include "platform/dos/timer_counts.h"

namespace korvo::dos {

Stamp CountsToStamp(uint32_t counts) {
  Stamp s;
  s.Seconds = counts / kCountsPerSecond;
  uint32_t rest = counts % kCountsPerSecond;
  s.Nanoseconds = static_cast<uint32_t>((rest * kNanosPerCountQ22) >> 22);
  if (s.Nanoseconds >= 1000000000u) {
    s.Nanoseconds -= 1000000000u;
    ++s.Seconds;
  }
  return s;
}

Stamp AddStamps(const Stamp& a, const Stamp& b) {
  Stamp s;
  s.Seconds = a.Seconds + b.Seconds;
  s.Nanoseconds = a.Nanoseconds + b.Nanoseconds;
  if (s.Nanoseconds >= 1000000000u) {
    s.Nanoseconds -= 1000000000u;
    ++s.Seconds;
  }
  return s;
}

void CountStamp::AddLong(uint32_t counts) { now_ = AddStamps(now_, CountsToStamp(counts)); }

void CountStamp::CarrySeconds(uint32_t& nanos) {
  while (nanos >= 1000000000u) {
    nanos -= 1000000000u;
    ++now_.Seconds;
  }
}

}  // namespace korvo::dos
