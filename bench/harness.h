// The benchmark phase: the decision, then the four benchmarks over every unit with a file.
#pragma once

#include <stdint.h>

#include "base/text.h"
#include "base/types.h"
#include "state/run_state.h"

namespace korvo {

// What one benchmark holds while it runs on one unit.
struct BenchUnit {
  explicit BenchUnit(RunState& r) : run(r) {}
  RunState& run;
  Text FileName;
  Handle BenchmarkFile = kNoHandle;
  Handle ScratchFile = kNoHandle;
  // The file's size as the survey found it: a medium whose file has another size now, or reads
  // short of it, is not the one the survey saw, and nothing timed on it would be a measurement.
  int64_t Size = 0;
  uint8_t RawByte = 0;
  void* ReadBlock = nullptr;
  uint16_t ReadLength = 0;
  // The code of the first failed operation on the benchmark file; it ends the unit.
  int Failure = 0;
};

// Keeps the first failure of an operation on the benchmark file.
[[gnu::always_inline]] inline void NoteResult(BenchUnit& unit, int result) {
  if (result != 0 && unit.Failure == 0) unit.Failure = result;
}

using Piece = void (*)(BenchUnit& unit);

// One benchmark: its texts, its counts and the pieces the harness calls at fixed points.
struct Benchmark {
  const char* Opening;
  const char* ProgressPrefix;
  const char* ResultPrefix;
  const char* Closing;
  uint32_t Total;
  uint32_t ProgressEvery;
  bool ReseedEachUnit;
  Piece UnitStart;
  Piece Iteration;
  Piece IterationEnd;   // may be null
  Piece ProgressPoint;  // may be null
  Piece UnitEnd;
};

// Closes "saving results" and returns with "skipping benchmarks" or "finish benchmarks" open.
void RunBenchmarks(RunState& run);
// The harness loop: every CD unit with a file, one result line each.
void RunBenchmark(RunState& run, const Benchmark& benchmark);

// The unit start and unit end of the benchmarks that keep the file open for the whole unit.
// The start also finds the file as the survey left it: its size, and its first byte readable.
void OpenBenchmarkFile(BenchUnit& unit);
void CloseBenchmarkFile(BenchUnit& unit);

uint8_t ProgressPercent(uint32_t count, uint32_t total);

// Every iteration runs these two, so they are inline: a call of their own cost the DOS
// program as much as their work.
[[gnu::always_inline]] inline uint16_t UpdateAverage(uint16_t average, uint16_t sample) {
  if (average == 0) return sample;
  uint32_t sum = static_cast<uint32_t>(average) + sample;
  uint32_t half = sum / 2;
  // An odd sum lies halfway between half and half + 1: take the even one.
  if (sum % 2 == 1 && half % 2 == 1) ++half;
  return static_cast<uint16_t>(half);
}

// Whole hundredths from one reading to the next, halves to even; 65535 for a span too long.
[[gnu::always_inline]] inline uint16_t SampleHundredths(const Stamp& before, const Stamp& after) {
  constexpr uint32_t kNanosPerHundredth = 10000000;
  if (after.Seconds < before.Seconds) return 0;
  uint32_t seconds = after.Seconds - before.Seconds;
  // Both below a second, so the difference fits in 32 bits.
  int32_t nanos = static_cast<int32_t>(after.Nanoseconds) - static_cast<int32_t>(before.Nanoseconds);
  if (nanos < 0) {
    if (seconds == 0) return 0;
    --seconds;
    nanos += 1000000000;
  }
  if (seconds >= 600) return 0xFFFF;
  uint32_t n = static_cast<uint32_t>(nanos);
  uint32_t hundredths = seconds * 100 + n / kNanosPerHundredth;
  uint32_t rest = n % kNanosPerHundredth;
  if (rest > kNanosPerHundredth / 2 || (rest == kNanosPerHundredth / 2 && hundredths % 2 == 1))
    ++hundredths;
  return static_cast<uint16_t>(hundredths);
}

}  // namespace korvo
