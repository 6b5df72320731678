// DOS: the time of day and the date from DOS; a fine monotonic clock from the timer chip.
#pragma once

#include <stdint.h>

#include "platform/dos/timer_chip.h"
#include "platform/dos/timer_counts.h"
#include "base/types.h"

namespace korvo::dos {

class DosClock {
 public:
  // Puts timer channel 0 in rate-generator mode (same rate), whose count falls once per tick,
  // so that it can be read between ticks. Stop puts back the BIOS's square-wave mode.
  void Start();
  void Stop();

  TimeOfDay ReadTime();
  Date ReadDate();
  // Inline, with the usual span (the same tick or the next) converted on the spot: two
  // readings time every benchmark iteration.
  [[gnu::always_inline]] Stamp ReadMonotonic() {
    uint32_t ticks;
    uint16_t phase;
    ReadTimer(ticks, phase);
    uint32_t whole_ticks = ticks - last_ticks_;
    if (whole_ticks > 1) return ReadLong(ticks, phase);
    uint32_t counts = (whole_ticks << 16) + phase - last_phase_;
    if (static_cast<int32_t>(counts) <= 0) return now_.Now();  // never backwards
    now_.AddShort(counts);
    last_ticks_ = ticks;
    last_phase_ = phase;
    return now_.Now();
  }

 private:
  // Far from any tick count, so that the first reading takes the long way, which starts the
  // clock.
  static constexpr uint32_t kNotStarted = 0x80000000;

  // Any other span: several ticks, across midnight, or the first reading.
  Stamp ReadLong(uint32_t ticks, uint16_t phase);

  bool started_ = false;
  uint32_t last_ticks_ = kNotStarted;
  uint16_t last_phase_ = 0;
  CountStamp now_;
};

}  // namespace korvo::dos
