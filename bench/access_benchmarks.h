// Random access and transfer: moves to drawn positions, and single bytes copied to a scratch file.
#pragma once

#include <stdint.h>

#include "state/run_state.h"

namespace korvo {

void RandomAccessBenchmark(RunState& run);
void TransferBenchmark(RunState& run);

// size x (hundredths / 100) in floating point, rounded to the nearest byte, halves to even.
int64_t DrawnPosition(int64_t size, uint16_t hundredths);

}  // namespace korvo
