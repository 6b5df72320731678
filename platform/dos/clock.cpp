#include "platform/dos/clock.h"

#include "platform/dos/machine.h"

namespace korvo::dos {

namespace {

constexpr uint32_t kTicksPerDay = 0x1800B0;

}  // namespace

void DosClock::Start() {
  SetTimerMode(kRateGenerator);
  ReadTimer(last_ticks_, last_phase_);
  started_ = true;
}

void DosClock::Stop() {
  if (!started_) return;
  SetTimerMode(kSquareWave);
  started_ = false;
  last_ticks_ = kNotStarted;
}

TimeOfDay DosClock::ReadTime() {
  Regs r = DosCall(0x2C00);
  Raise(0x21, r);
  TimeOfDay t;
  t.Hour = r.CH();
  t.Minute = r.CL();
  t.Second = r.DH();
  t.Hundredths = r.DL();
  return t;
}

Date DosClock::ReadDate() {
  Regs r = DosCall(0x2A00);
  Raise(0x21, r);
  Date d;
  d.Year = r.CX();
  d.Month = r.DH();
  d.Day = r.DL();
  return d;
}

Stamp DosClock::ReadLong(uint32_t ticks, uint16_t phase) {
  if (!started_) {
    Start();
    return now_.Now();
  }
  // The tick count starts again at midnight.
  uint32_t whole_ticks = ticks >= last_ticks_ ? ticks - last_ticks_ : ticks + kTicksPerDay - last_ticks_;
  // Spans are added in pieces that fit in 32 bits of counts (an hour at a time).
  constexpr uint32_t kTicksAtOnce = 60000;
  while (whole_ticks > kTicksAtOnce) {
    now_.Add(kTicksAtOnce * 65536u);
    whole_ticks -= kTicksAtOnce;
  }
  int32_t phase_step = static_cast<int32_t>(phase) - static_cast<int32_t>(last_phase_);
  if (whole_ticks == 0 && phase_step <= 0) return now_.Now();  // never backwards
  // The sum is positive and within 32 bits, so the unsigned wrap of a negative step comes out
  // right.
  now_.Add(whole_ticks * 65536u + static_cast<uint32_t>(phase_step));
  last_ticks_ = ticks;
  last_phase_ = phase;
  return now_.Now();
}

}  // namespace korvo::dos
