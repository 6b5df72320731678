// DOS: the time of day and the date from DOS; a fine monotonic clock from the timer chip.
#pragma once

#include <stdint.h>

#include "platform/dos/machine.h"
#include "platform/dos/timer_counts.h"
#include "base/types.h"

namespace korvo::dos {

constexpr uint16_t kTimerControl = 0x43;
constexpr uint16_t kTimerChannel0 = 0x40;

// Ticks since midnight and the count's progress through the current tick (0 to 65535).
inline void ReadTimer(uint32_t& ticks, uint16_t& phase) {
  for (;;) {
    uint32_t before = PeekLong(0x40, 0x6C);
    DisableInterrupts();
    OutByte(kTimerControl, 0x00);  // latch channel 0
    uint8_t low = InByte(kTimerChannel0);
    uint8_t high = InByte(kTimerChannel0);
    EnableInterrupts();
    uint32_t after = PeekLong(0x40, 0x6C);
    if (before == after) {
      ticks = after;
      uint16_t count = static_cast<uint16_t>(low | (high << 8));
      phase = static_cast<uint16_t>(0 - count);  // a count of 0 stands for 65536
      return;
    }
  }
}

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
  Stamp ReadMonotonic() {
    if (!started_) Start();
    uint32_t ticks;
    uint16_t phase;
    ReadTimer(ticks, phase);
    uint32_t whole_ticks = ticks - last_ticks_;
    if (whole_ticks > 1) return ReadLong(ticks, phase);
    uint32_t counts = (whole_ticks << 16) + phase - last_phase_;
    if (static_cast<int32_t>(counts) <= 0) return now_.Now();  // never backwards
    now_.Add(counts);
    last_ticks_ = ticks;
    last_phase_ = phase;
    return now_.Now();
  }

 private:
  // Any other span: several ticks, or across midnight.
  Stamp ReadLong(uint32_t ticks, uint16_t phase);

  bool started_ = false;
  uint32_t last_ticks_ = 0;
  uint16_t last_phase_ = 0;
  CountStamp now_;
};

}  // namespace korvo::dos
