// The benchmark phase: the decision, then the four benchmarks over every unit with a file.
#pragma once

#include <stdint.h>

#include "base/text.h"
#include "base/types.h"
#include "state/run_state.h"

namespace korvo {

// What one benchmark holds while it runs on one unit; what the iterations touch comes first,
// within one cache line.
struct BenchUnit {
  explicit BenchUnit(RunState& r) : run(r), pc(r.Pc) {}
  RunState& run;
  Platform& pc;
  Handle BenchmarkFile = kNoHandle;
  Handle ScratchFile = kNoHandle;
  // The code of the first failed operation on the benchmark file; it ends the unit.
  int Failure = 0;
  uint16_t ReadLength = 0;
  uint8_t RawByte = 0;
  void* ReadBlock = nullptr;
  // The file's size as the survey found it: a medium whose file has another size now, or reads
  // short of it, is not the one the survey saw, and nothing timed on it would be a measurement.
  int64_t Size = 0;
  Text FileName;
};

// Keeps the first failure of an operation on the benchmark file.
[[gnu::always_inline]] inline void NoteResult(BenchUnit& unit, int result) {
  if (result != 0 && unit.Failure == 0) unit.Failure = result;
}

// A read that got less than the file holds there: on a file whose size has changed since the
// iteration looked, the medium changed under the read; else the read failed.
void NoteShortRead(BenchUnit& unit, Handle file);

using Piece = void (*)(BenchUnit& unit);

// One benchmark: its texts, its counts and the pieces the harness calls at fixed points.
struct Benchmark {
  const char* OpeningLine;     // its status line: "performing raw read benchmark"
  const char* ProgressPrefix;  // its rewrites, before the percentage
  const char* ResultPrefix;    // its log line, before the unit's file
  const char* ClosingLine;     // its last rewrite, blanks covering the percentage
  uint32_t Total;              // iterations a unit (bench/iterations.h)
  uint32_t ProgressEvery;
  bool ReseedEachUnit;
  Piece UnitStart;
  Piece Iteration;
  Piece IterationEnd = nullptr;
  Piece ProgressPoint = nullptr;
  Piece UnitEnd;
};

// Runs one unit's iterations and returns their average; the unit's Failure says whether they
// all ran.
using Iterations = uint16_t (*)(BenchUnit& unit);

// Closes "saving results" and returns with "skipping benchmarks" or "finish benchmarks" open.
void RunBenchmarks(RunState& run);
// The harness loop: every CD unit with a file, one result line each.
void RunBenchmark(RunState& run, const Benchmark& benchmark, Iterations iterations);
template <const Benchmark& B>
void RunBenchmark(RunState& run);

// The unit start and unit end of the benchmarks that keep the file open for the whole unit.
// The start also finds the file as the survey left it: its size, and its first byte readable.
void OpenBenchmarkFile(BenchUnit& unit);
void CloseBenchmarkFile(BenchUnit& unit);

uint8_t ProgressPercent(uint32_t count, uint32_t total);

// --- The iterations, made once for each benchmark so that its pieces are direct calls: beside
// them an iteration holds the two clock readings, the average, a flag read for the break and
// one compare for the next stop. What the progress points do lies out of line.

constexpr uint16_t kDroppedSample = 1000;

// Shows the progress line, then the progress point and the medium's status.
void ReachProgressPoint(BenchUnit& unit, const Benchmark& b, uint32_t count);
// A span over a second, or one that runs back. By value: the readings stay in registers.
uint16_t LongSampleHundredths(Stamp before, Stamp after);

// Whole hundredths from one reading to the next, halves to even; 65535 for a span too long.
[[gnu::always_inline]] inline uint16_t SampleHundredths(Stamp before, Stamp after) {
  constexpr uint32_t kNanosPerHundredth = 10000000;
  if (after.Seconds != before.Seconds || after.Nanoseconds < before.Nanoseconds)
    return LongSampleHundredths(before, after);
  uint32_t n = after.Nanoseconds - before.Nanoseconds;
  // Nearly every sample: far below half a hundredth.
  if (n < kNanosPerHundredth / 2) return 0;
  uint32_t hundredths = n / kNanosPerHundredth;
  uint32_t rest = n - hundredths * kNanosPerHundredth;
  if (rest > kNanosPerHundredth / 2 || (rest == kNanosPerHundredth / 2 && hundredths % 2 == 1)) ++hundredths;
  return static_cast<uint16_t>(hundredths);
}

[[gnu::always_inline]] inline uint16_t UpdateAverage(uint16_t average, uint16_t sample) {
  if (average == 0) return sample;
  uint32_t sum = static_cast<uint32_t>(average) + sample;
  uint32_t half = sum / 2;
  // An odd sum lies halfway between half and half + 1: take the even one.
  if (sum % 2 == 1 && half % 2 == 1) ++half;
  return static_cast<uint16_t>(half);
}

template <const Benchmark& B>
uint16_t RunIterations(BenchUnit& unit) {
  Platform& pc = unit.pc;
  uint16_t average = 0;
  uint32_t count = 0;
  uint32_t next_progress = B.ProgressEvery;
  while (unit.Failure == 0) {
    uint32_t stop = next_progress < B.Total ? next_progress : B.Total;
    do {
      Stamp before = pc.ReadMonotonic();
      B.Iteration(unit);
      Stamp after = pc.ReadMonotonic();
      uint16_t sample = SampleHundredths(before, after);
      if (sample < kDroppedSample) average = UpdateAverage(average, sample);
      ++count;
      if constexpr (B.IterationEnd != nullptr) B.IterationEnd(unit);
      // A drive that takes seconds for each failing read must not hold a Ctrl-C until the
      // next progress line.
      pc.CheckBreak();
    } while (unit.Failure == 0 && count != stop);
    if (unit.Failure != 0) break;
    if (count == next_progress) {
      next_progress += B.ProgressEvery;
      ReachProgressPoint(unit, B, count);
    }
    if (count == B.Total) break;
  }
  return average;
}

template <const Benchmark& B>
void RunBenchmark(RunState& run) {
  RunBenchmark(run, B, RunIterations<B>);
}

}  // namespace korvo
