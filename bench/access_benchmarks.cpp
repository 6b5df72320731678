#include "bench/access_benchmarks.h"

#include "bench/harness.h"
#include "bench/iterations.h"
#include "platform/platform.h"

namespace korvo {

namespace {

// The iteration pieces go into their benchmark's loop: a call and its frame would be a large
// part of what an iteration costs beyond its own system calls.
[[gnu::always_inline]] inline void RandomAccess(BenchUnit& u) {
  Platform& pc = u.pc;
  int64_t size = 0;
  NoteResult(u, pc.FileSize(u.BenchmarkFile, size));
  if (size != u.Size) NoteResult(u, code::kMediumChanged);
  uint16_t r = u.run.Random.Random(100);
  NoteResult(u, pc.Seek(u.BenchmarkFile, DrawnPosition(size, r)));
}

void StartTransfer(BenchUnit& u) {
  u.FileName = u.run.BestPath[u.run.CurUnit];
  u.run.Pc.CreateScratch(u.ScratchFile);
}

void Transfer(BenchUnit& u) {
  Platform& pc = u.pc;
  Handle file = kNoHandle;
  NoteResult(u, pc.OpenRecords(u.FileName, file));
  int64_t size = 0;
  NoteResult(u, pc.FileSize(file, size));
  if (size != u.Size) NoteResult(u, code::kMediumChanged);
  uint16_t r = u.run.Random.Random(99);
  int64_t position = DrawnPosition(size, r);
  NoteResult(u, pc.Seek(file, position));
  uint16_t got = 0;
  NoteResult(u, pc.ReadRecords(file, &u.run.TransferBuffer, 1, got));
  // Below 25 bytes the position can be the file's end, where nothing is there to read.
  if (got != 1 && position < size) NoteShortRead(u, file);
  // The scratch file is not the medium: a write that fails there changes nothing.
  pc.WriteRecords(u.ScratchFile, &u.run.TransferBuffer, 1);
  pc.CloseRecords(file);
}

void RenewScratch(BenchUnit& u) {
  u.run.Pc.RemoveScratch(u.ScratchFile);
  u.ScratchFile = kNoHandle;
  u.run.Pc.CreateScratch(u.ScratchFile);
}

void EndTransfer(BenchUnit& u) {
  u.run.Pc.RemoveScratch(u.ScratchFile);
  u.ScratchFile = kNoHandle;
}

constexpr Benchmark kRandomAccess = {
    .OpeningLine = "performing random access benchmark",
    .ProgressPrefix = "performing random access benchmark ",
    .ResultPrefix = "Random access, unit ",
    .ClosingLine = "performed random access benchmark          ",
    .Total = kRandomAccessIterations,
    .ProgressEvery = kProgressEvery,
    .ReseedEachUnit = true,
    .UnitStart = OpenBenchmarkFile,
    .Iteration = RandomAccess,
    .UnitEnd = CloseBenchmarkFile,
};

constexpr Benchmark kTransfer = {
    .OpeningLine = "performing transfer benchmark",
    .ProgressPrefix = "performing transfer benchmark ",
    .ResultPrefix = "Transfer, unit ",
    .ClosingLine = "performed transfer benchmark          ",
    .Total = kTransferIterations,
    .ProgressEvery = kTransferProgressEvery,
    .ReseedEachUnit = true,
    .UnitStart = StartTransfer,
    .Iteration = Transfer,
    .ProgressPoint = RenewScratch,
    .UnitEnd = EndTransfer,
};

}  // namespace

void RandomAccessBenchmark(RunState& run) { RunBenchmark<kRandomAccess>(run); }
void TransferBenchmark(RunState& run) { RunBenchmark<kTransfer>(run); }

}  // namespace korvo
