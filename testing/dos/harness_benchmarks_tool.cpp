// KORBENCH.EXE, for scripts/overhead.sh dos: the four benchmarks through the real harness and
// the DOS platform on D:\BENCH.BIN, as the survey would leave them for a 70,000-byte file.
// Writes the counts of each whole benchmark to KORBENCH.TXT in the current folder, as
// BAREBNCH.EXE does for its plain loops.
#include "bench/access_benchmarks.h"
#include "bench/harness.h"
#include "bench/iterations.h"
#include "bench/read_benchmarks.h"
#include "platform/dos/dos_platform.h"
#include "state/run_state.h"
#include "testing/dos/phase_timing.h"

namespace {

constexpr uint32_t kStartValue = 4242;

struct Phase {
  const char* Name;
  void (*Run)(korvo::RunState& run);
  uint32_t Total;
};

const Phase kPhases[] = {
    {"raw_read", korvo::RawReadBenchmark, korvo::kRawReadIterations},
    {"random_read", korvo::RandomReadBenchmark, korvo::kRandomReadIterations},
    {"random_access", korvo::RandomAccessBenchmark, korvo::kRandomAccessIterations},
    {"transfer", korvo::TransferBenchmark, korvo::kTransferIterations},
};

}  // namespace

extern "C" int korvo_dos_main() {
  using namespace korvo::dos::tool;
  static const char kResults[] = "KORBENCH.TXT";
  korvo::dos::DosPlatform pc;
  korvo::RunState run(pc);
  pc.StartConsole();
  pc.ClearScreen();
  run.FirstUnit = 3;
  run.UnitCount = 1;
  run.BestSize[3] = 70000;
  run.BestPath[3] = "D:\\BENCH.BIN";
  pc.ReadMonotonic();  // puts the timer in the mode both tools read it in
  uint32_t counts[4];
  for (int i = 0; i < 4; ++i) {
    run.Random.SetSeed(kStartValue);
    uint32_t start = ReadCounts();
    kPhases[i].Run(run);
    counts[i] = ReadCounts() - start;
  }
  {
    ResultFile out(kResults);
    for (int i = 0; i < 4; ++i) out.Line(kPhases[i].Name, kPhases[i].Total, counts[i]);
  }
  pc.Exit(0);
  return 0;
}
