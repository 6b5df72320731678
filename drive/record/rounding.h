// Whole numbers from fractions, the way every figure of the drive test rounds.
#pragma once

#include <stdint.h>

namespace korvo::drive {

// numerator / denominator to the nearest whole number, exactly half going to the even
// neighbour; 0 when denominator is 0.
inline uint64_t DivideRounded(uint64_t numerator, uint64_t denominator) {
  if (denominator == 0) return 0;
  uint64_t q = numerator / denominator;
  uint64_t r = numerator % denominator;
  uint64_t twice = r * 2;
  if (twice > denominator || (twice == denominator && (q & 1) != 0)) ++q;
  return q;
}

}  // namespace korvo::drive
