// The benchmark phase: the decision, then the four benchmarks over every unit with a file.
#pragma once

#include "run/run_state.h"

namespace korvo {

// Closes "saving results" and returns with "skipping benchmarks" or "finish benchmarks" open.
void RunBenchmarks(RunState& run);

}  // namespace korvo
