#include "bench/read_benchmarks.h"

#include "bench/harness.h"
#include "bench/iterations.h"
#include "platform/platform.h"

namespace korvo {

namespace {

// The iteration pieces go into their benchmark's loop: a call and its frame would be a large
// part of what an iteration costs beyond its own system calls.
[[gnu::always_inline]] inline void RawRead(BenchUnit& u) {
  uint16_t got = 0;
  NoteResult(u, u.pc.Seek(u.BenchmarkFile, 0));
  NoteResult(u, u.pc.ReadRecords(u.BenchmarkFile, &u.RawByte, 1, got));
  // The file has at least this byte: a read that got nothing met a medium cut under it.
  if (got != 1) NoteShortRead(u, u.BenchmarkFile);
}

[[gnu::always_inline]] inline void RandomRead(BenchUnit& u) {
  Platform& pc = u.pc;
  NoteResult(u, pc.Seek(u.BenchmarkFile, 0));
  uint16_t m = static_cast<uint16_t>(u.Size & 0xFFFF);
  u.ReadLength = static_cast<uint16_t>(1 + u.run.Random.Random(m));
  u.ReadBlock = pc.ObtainReadBlock(u.ReadLength);
  // Without a block there is nowhere to read into; the iteration still counts.
  if (u.ReadBlock == nullptr) return;
  uint16_t got = 0;
  NoteResult(u, pc.ReadRecords(u.BenchmarkFile, static_cast<uint8_t*>(u.ReadBlock), u.ReadLength, got));
  // The drawn length never passes the file's end.
  if (got != u.ReadLength) NoteShortRead(u, u.BenchmarkFile);
}

[[gnu::always_inline]] inline void ReleaseBlock(BenchUnit& u) {
  u.pc.ReleaseReadBlock(u.ReadBlock, u.ReadLength);
  u.ReadBlock = nullptr;
}

constexpr Benchmark kRawRead = {
    .OpeningLine = "performing raw read benchmark",
    .ProgressPrefix = "performing raw read benchmark ",
    .ResultPrefix = "Reading, unit ",
    .ClosingLine = "performed raw read benchmark       ",
    .Total = kRawReadIterations,
    .ProgressEvery = kProgressEvery,
    .ReseedEachUnit = false,
    .UnitStart = OpenBenchmarkFile,
    .Iteration = RawRead,
    .UnitEnd = CloseBenchmarkFile,
};

constexpr Benchmark kRandomRead = {
    .OpeningLine = "performing random read benchmark",
    .ProgressPrefix = "performing random read benchmark ",
    .ResultPrefix = "Random reading, unit ",
    .ClosingLine = "performed random read benchmark       ",
    .Total = kRandomReadIterations,
    .ProgressEvery = kProgressEvery,
    .ReseedEachUnit = false,
    .UnitStart = OpenBenchmarkFile,
    .Iteration = RandomRead,
    .IterationEnd = ReleaseBlock,
    .UnitEnd = CloseBenchmarkFile,
};

}  // namespace

void RawReadBenchmark(RunState& run) { RunBenchmark<kRawRead>(run); }
void RandomReadBenchmark(RunState& run) { RunBenchmark<kRandomRead>(run); }

}  // namespace korvo
