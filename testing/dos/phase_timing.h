// For the DOS benchmark tools: the timer chip read as korvo reads it (channel 0 in rate
// generator mode, so that its count can be read between the BIOS's ticks), spans as raw
// counts, and the result file, one line per benchmark: its name, its iterations and the
// counts that its whole loop took.
#pragma once

#include <stdint.h>

#include "platform/dos/machine.h"

namespace korvo::dos::tool {

constexpr uint16_t kTimerControl = 0x43;
constexpr uint16_t kTimerChannel0 = 0x40;

inline void SetTimerMode(uint8_t control) {
  DisableInterrupts();
  OutByte(kTimerControl, control);
  OutByte(kTimerChannel0, 0);
  OutByte(kTimerChannel0, 0);
  EnableInterrupts();
}

// Mode 2 for the run, mode 3 as the BIOS leaves it.
inline void StartTimer() { SetTimerMode(0x34); }
inline void StopTimer() { SetTimerMode(0x36); }

// The time in timer counts (65536 a tick) since midnight, modulo 2^32.
inline uint32_t ReadCounts() {
  for (;;) {
    uint32_t before = PeekLong(0x40, 0x6C);
    DisableInterrupts();
    OutByte(kTimerControl, 0x00);
    uint8_t low = InByte(kTimerChannel0);
    uint8_t high = InByte(kTimerChannel0);
    EnableInterrupts();
    uint32_t after = PeekLong(0x40, 0x6C);
    if (before == after) return (after << 16) + static_cast<uint16_t>(0 - (low | (high << 8)));
  }
}

class ResultFile {
 public:
  // Creates name in the current folder (DOS create, 3Ch).
  explicit ResultFile(const char* name) {
    Regs r = DosCall(0x3C00);
    r.CX() = 0;
    r.DX() = Near(name);
    Raise(0x21, r);
    handle_ = (r.Flags & kCarryFlag) != 0 ? 0xFFFF : r.AX();
  }
  ~ResultFile() {
    Regs r = DosCall(0x3E00);
    r.BX() = handle_;
    Raise(0x21, r);
  }

  void Line(const char* name, uint32_t iterations, uint32_t counts) {
    char line[64];
    uint16_t n = 0;
    for (const char* c = name; *c != 0; ++c) line[n++] = *c;
    line[n++] = ' ';
    n = Number(line, n, iterations);
    line[n++] = ' ';
    n = Number(line, n, counts);
    line[n++] = '\r';
    line[n++] = '\n';
    Regs r = DosCall(0x4000);
    r.BX() = handle_;
    r.CX() = n;
    r.DX() = Near(line);
    Raise(0x21, r);
  }

 private:
  static uint16_t Number(char* line, uint16_t n, uint32_t v) {
    char digits[10];
    uint16_t k = 0;
    do {
      digits[k++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (k > 0) line[n++] = digits[--k];
    return n;
  }

  uint16_t handle_;
};

}  // namespace korvo::dos::tool
