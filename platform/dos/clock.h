// DOS: the time of day and the date from DOS; a fine monotonic clock from the timer chip.
#pragma once

#include <stdint.h>

#include "platform/types.h"

namespace korvo::dos {

class DosClock {
 public:
  // Puts timer channel 0 in rate-generator mode (same rate), whose count falls once per tick,
  // so that it can be read between ticks. Stop puts back the BIOS's square-wave mode.
  void Start();
  void Stop();

  TimeOfDay ReadTime();
  Date ReadDate();
  Stamp ReadMonotonic();

 private:
  bool started_ = false;
  uint32_t last_ticks_ = 0;
  uint16_t last_phase_ = 0;
  Stamp now_;
};

// Timer counts (1193182 a second) as seconds and nanoseconds, without 64-bit division.
Stamp CountsToStamp(uint32_t counts);
// a + b, nanoseconds kept below one second.
Stamp AddStamps(const Stamp& a, const Stamp& b);

}  // namespace korvo::dos
