// DOS: the PC's timer chip (channel 0) and the BIOS's tick count, read together as one time;
// the one reader of both programs' clock and of the DOS test tools.
#pragma once

#include <stdint.h>

#include "platform/dos/machine.h"

namespace korvo::dos {

constexpr uint16_t kTimerControl = 0x43;
constexpr uint16_t kTimerChannel0 = 0x40;
constexpr uint16_t kPicCommand = 0x20;

// Channel 0's modes, with the BIOS's divisor 65536 (0): 18.2 ticks a second either way. In
// mode 2 the count falls once per tick, so that it can be read between ticks; mode 3 is how
// the BIOS leaves it (its count falls twice per tick).
constexpr uint8_t kRateGenerator = 0x34;
constexpr uint8_t kSquareWave = 0x36;

inline void SetTimerMode(uint8_t control) {
  DisableInterrupts();
  OutByte(kTimerControl, control);
  OutByte(kTimerChannel0, 0);
  OutByte(kTimerChannel0, 0);
  EnableInterrupts();
}

// The BIOS's tick count (0040:006C), at a fixed address: no base register to load or keep.
inline uint32_t BiosTicks() {
  uint32_t v;
  asm volatile("movw %w1, %%fs\n\tmovl %%fs:0x6C, %0" : "=r"(v) : "r"(uint16_t{0x40}));
  return v;
}

// IRQ 0 raised and not yet served: the PIC's request register (OCW3 0Ah), bit 0.
inline bool TickWaiting() {
  OutByte(kPicCommand, 0x0A);
  return (InByte(kPicCommand) & 1) != 0;
}

// A phase this early in a tick may lie in a tick that the BIOS has not counted yet: the count
// restarts as it raises IRQ 0, and the BIOS counts the tick when it serves the interrupt. On a
// PC that happens as soon as interrupts are on; DOSBox serves an IRQ raised while they were
// off only when its current millisecond of emulation ends (1,193 counts). So the PIC is asked
// on one reading in 16, and none of the others can be paired with the wrong tick.
constexpr uint16_t kFreshPhase = 4096;

// The early part of a tick, asked again with the PIC: a tick count that changed since the
// reading, or IRQ 0 still waiting, means that the count had restarted into the next tick.
// The tick count in the upper half, the phase in the lower.
[[gnu::noinline]] inline uint64_t SettleFreshReading(uint32_t ticks, uint32_t phase) {
  DisableInterrupts();
  bool waiting = TickWaiting();
  uint32_t now = BiosTicks();
  EnableInterrupts();
  if (now != ticks) {
    ticks = now;
  } else if (waiting) {
    ++ticks;
  } else if (phase == 0) {
    // DOSBox's count reads 0 at the end of a tick too, before it raises IRQ 0.
    phase = 0xFFFF;
  }
  return (static_cast<uint64_t>(ticks) << 32) | phase;
}

/// The BIOS's ticks since midnight and the counts (0 to 65535 of 65536) into the tick, always
/// of the same tick. The tick count is read with interrupts off, in the same stretch of code
/// as the count (DOSBox raises an interrupt only between such stretches), so it cannot change
/// between the two.
[[gnu::always_inline]] inline void ReadTimer(uint32_t& ticks, uint16_t& phase) {
  DisableInterrupts();
  uint32_t t = BiosTicks();
  OutByte(kTimerControl, 0x00);  // latch channel 0
  uint8_t low = InByte(kTimerChannel0);
  uint8_t high = InByte(kTimerChannel0);
  EnableInterrupts();
  auto p = static_cast<uint16_t>(0 - (low | (high << 8)));  // a count of 0 stands for 65536
  if (p < kFreshPhase) {
    uint64_t settled = SettleFreshReading(t, p);
    t = static_cast<uint32_t>(settled >> 32);
    p = static_cast<uint16_t>(settled);
  }
  ticks = t;
  phase = p;
}

/// The time in timer counts since midnight, modulo 2^32 (about an hour).
[[gnu::always_inline]] inline uint32_t ReadTimerCounts() {
  uint32_t ticks;
  uint16_t phase;
  ReadTimer(ticks, phase);
  return (ticks << 16) + phase;
}

}  // namespace korvo::dos
