// Random access and transfer: moves to drawn positions, and single bytes copied to a scratch file.
#pragma once

#include <stdint.h>

#include "state/run_state.h"

namespace korvo {

void RandomAccessBenchmark(RunState& run);
void TransferBenchmark(RunState& run);

// size x (hundredths / 100) in floating point, rounded to the nearest byte, halves to even.
// Inline, since both benchmarks draw a position every iteration.
[[gnu::always_inline]] inline int64_t DrawnPosition(int64_t size, uint16_t hundredths) {
  double exact = static_cast<double>(size) * (static_cast<double>(hundredths) / 100.0);
  auto whole = static_cast<int64_t>(exact);
  double rest = exact - static_cast<double>(whole);
  if (rest > 0.5 || (rest == 0.5 && whole % 2 != 0)) ++whole;
  return whole;
}

}  // namespace korvo
