// DOS: the time of day and the date from DOS; a fine monotonic clock from the timer chip.
#pragma once

#include <stdint.h>

#include "platform/dos/timer_counts.h"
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

}  // namespace korvo::dos
