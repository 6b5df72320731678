// Linux: the time of day from the local clock, and a monotonic clock for timing samples.
#pragma once

#include <time.h>

#include "base/types.h"

namespace korvo::linux_pc {

TimeOfDay LocalTime();
Date LocalDate();
// Read twice in every benchmark iteration: inline, as the bare clock_gettime is.
inline Stamp Monotonic() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  Stamp s;
  s.Seconds = static_cast<uint32_t>(ts.tv_sec);
  s.Nanoseconds = static_cast<uint32_t>(ts.tv_nsec);
  return s;
}

}  // namespace korvo::linux_pc
