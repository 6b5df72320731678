#include "bench/harness.h"

#include "console/console.h"
#include "log/log_file.h"

namespace korvo {

void RunBenchmarks(RunState& run) {
  EndStep(run);
  ShowStep(run, "skipping benchmarks", colour::kWhite);
  WriteLogLine(run, "Benchmark skipped because no suitable files found");
}

}  // namespace korvo
