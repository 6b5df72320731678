// For the DOS benchmark tools: the timer chip read by korvo's own reader (channel 0 in rate
// generator mode, so that its count can be read between the BIOS's ticks), spans as raw
// counts, and the result file, one line per benchmark: its name, its iterations and the
// counts that its whole loop took.
#pragma once

#include <stdint.h>

#include "platform/dos/machine.h"
#include "platform/dos/timer_chip.h"

namespace korvo::dos::tool {

// Mode 2 for the run, mode 3 as the BIOS leaves it.
inline void StartTimer() { SetTimerMode(kRateGenerator); }
inline void StopTimer() { SetTimerMode(kSquareWave); }

// The time in timer counts (65536 a tick) since midnight, modulo 2^32.
inline uint32_t ReadCounts() { return ReadTimerCounts(); }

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
    const uint32_t values[] = {iterations, counts};
    Line(name, values, 2);
  }

  // The name and the values, separated by spaces.
  void Line(const char* name, const uint32_t* values, uint16_t count) {
    char line[80];
    uint16_t n = 0;
    for (const char* c = name; *c != 0; ++c) line[n++] = *c;
    for (uint16_t i = 0; i < count; ++i) {
      line[n++] = ' ';
      n = Number(line, n, values[i]);
    }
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
