#include "platform/dos/clock.h"

#include "platform/dos/machine.h"

namespace korvo::dos {

namespace {

constexpr uint32_t kTicksPerDay = 0x1800B0;
constexpr uint16_t kBiosData = 0x40;
constexpr uint16_t kTickCount = 0x6C;
constexpr uint16_t kTimerControl = 0x43;
constexpr uint16_t kTimerChannel0 = 0x40;

// Ticks since midnight and the count's progress through the current tick (0 to 65535).
void ReadTimer(uint32_t& ticks, uint16_t& phase) {
  for (;;) {
    uint32_t before = PeekLong(kBiosData, kTickCount);
    DisableInterrupts();
    OutByte(kTimerControl, 0x00);  // latch channel 0
    uint8_t low = InByte(kTimerChannel0);
    uint8_t high = InByte(kTimerChannel0);
    EnableInterrupts();
    uint32_t after = PeekLong(kBiosData, kTickCount);
    if (before == after) {
      ticks = after;
      uint16_t count = static_cast<uint16_t>(low | (high << 8));
      phase = static_cast<uint16_t>(0 - count);  // a count of 0 stands for 65536
      return;
    }
  }
}

}  // namespace

// Channel 0 in a mode, with the BIOS's divisor 65536 (0): 18.2 ticks a second either way.
void SetTimerMode(uint8_t control) {
  DisableInterrupts();
  OutByte(kTimerControl, control);
  OutByte(kTimerChannel0, 0);
  OutByte(kTimerChannel0, 0);
  EnableInterrupts();
}

void DosClock::Start() {
  SetTimerMode(0x34);  // channel 0, low then high byte, mode 2
  ReadTimer(last_ticks_, last_phase_);
  started_ = true;
}

void DosClock::Stop() {
  if (!started_) return;
  SetTimerMode(0x36);  // mode 3, as the BIOS leaves it
  started_ = false;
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

Stamp DosClock::ReadMonotonic() {
  if (!started_) Start();
  uint32_t ticks;
  uint16_t phase;
  ReadTimer(ticks, phase);
  // The tick count starts again at midnight.
  uint32_t whole_ticks = ticks >= last_ticks_ ? ticks - last_ticks_ : ticks + kTicksPerDay - last_ticks_;
  int32_t phase_step = static_cast<int32_t>(phase) - static_cast<int32_t>(last_phase_);
  if (whole_ticks == 0 && phase_step <= 0) return now_;  // never backwards
  // Spans are added in pieces that fit in 32 bits of counts (an hour at a time).
  constexpr uint32_t kTicksAtOnce = 60000;
  while (whole_ticks > kTicksAtOnce) {
    now_ = AddStamps(now_, CountsToStamp(kTicksAtOnce * 65536u));
    whole_ticks -= kTicksAtOnce;
  }
  int64_t counts = static_cast<int64_t>(whole_ticks) * 65536 + phase_step;
  if (counts > 0) now_ = AddStamps(now_, CountsToStamp(static_cast<uint32_t>(counts)));
  last_ticks_ = ticks;
  last_phase_ = phase;
  return now_;
}

}  // namespace korvo::dos
