// The run's one pseudo-random generator: the same numbers from the same start on every platform.
#pragma once

#include <stdint.h>

#include "base/types.h"

namespace korvo {

class Console;

class Generator {
 public:
  void SetSeed(uint32_t value) { state_ = value; }
  uint32_t Seed() const { return state_; }
  // Starts the sequence afresh from the time of day.
  void Reseed(Console& clock);
  // A whole number from 0 to n - 1; 0 when n is 0. Inline: the random access and the
  // transfer draw once every iteration.
  uint16_t Random(uint16_t n) {
    // A 32-bit linear congruential step; the high half scaled to n avoids the weak low bits.
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<uint16_t>(((state_ >> 16) * n) >> 16);
  }

 private:
  uint32_t state_ = 0;
};

// The starting value a time of day gives: hundredths since midnight.
uint32_t SeedFromTime(const TimeOfDay& time);

}  // namespace korvo
