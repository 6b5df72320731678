#include "bench/harness.h"

#include "console/console.h"
#include "detect/driver.h"
#include "log/log_file.h"
#include "platform/platform.h"

namespace korvo {

namespace {

constexpr uint16_t kDroppedSample = 1000;

bool HasFile(const RunState& run, uint16_t drive) {
  return drive >= 1 && drive <= kLastBestDrive && run.BestSize[drive] > 0;
}

bool AnyUnitHasFile(const RunState& run) {
  for (uint16_t unit = run.FirstUnit; unit < UnitEnd(run); ++unit)
    if (HasFile(run, unit)) return true;
  return false;
}

void RunUnit(RunState& run, const Benchmark& b) {
  BenchUnit unit(run);
  uint32_t count = 0;
  uint32_t until_progress = b.ProgressEvery;  // a countdown keeps a division out of the loop
  uint16_t average = 0;
  b.UnitStart(unit);
  do {
    Stamp before = run.Pc.ReadMonotonic();
    b.Iteration(unit);
    Stamp after = run.Pc.ReadMonotonic();
    uint16_t sample = SampleHundredths(before, after);
    if (sample < kDroppedSample) average = UpdateAverage(average, sample);
    ++count;
    if (b.IterationEnd != nullptr) b.IterationEnd(unit);
    if (--until_progress == 0) {
      until_progress = b.ProgressEvery;
      uint8_t percent = ProgressPercent(count, b.Total);
      ShowProgress(run, Text(b.ProgressPrefix).AppendNumber(percent).Append("%  "),
                   ProgressColour(percent));
      if (b.ProgressPoint != nullptr) b.ProgressPoint(unit);
    }
  } while (count != b.Total);
  b.UnitEnd(unit);
  Text line(b.ResultPrefix);
  line.Append(Text().AppendChar(DriveLetter(run.CurUnit)).Append(":\\ : "));
  WriteLogLine(run, line.AppendNumber(average).Append("ms"));
}

}  // namespace

void OpenBenchmarkFile(BenchUnit& u) {
  u.run.Pc.OpenRecords(u.run.BestPath[u.run.CurUnit], u.BenchmarkFile);
}

void CloseBenchmarkFile(BenchUnit& u) { u.run.Pc.CloseRecords(u.BenchmarkFile); }

void RunBenchmark(RunState& run, const Benchmark& b) {
  ShowStep(run, b.Opening, colour::kLightGrey);
  for (uint16_t unit = run.FirstUnit; unit < UnitEnd(run); ++unit) {
    run.CurUnit = static_cast<uint8_t>(unit);
    if (b.ReseedEachUnit) run.Random.Reseed(run.Pc);
    if (HasFile(run, unit)) RunUnit(run, b);
  }
  run.CurUnit = static_cast<uint8_t>(UnitEnd(run));
  ShowProgress(run, b.Closing, colour::kWhite);
  EndStep(run);
}

void RunBenchmarks(RunState& run) {
  EndStep(run);
  if (!AnyUnitHasFile(run)) {
    ShowStep(run, "skipping benchmarks", colour::kWhite);
    WriteLogLine(run, "Benchmark skipped because no suitable files found");
    return;
  }
  ShowStep(run, "starting benchmarks", colour::kLightGrey);
  run.Random.Reseed(run.Pc);
  EndStep(run);
  RawReadBenchmark(run);
  RandomReadBenchmark(run);
  RandomAccessBenchmark(run);
  TransferBenchmark(run);
  ShowStep(run, "finish benchmarks", colour::kLightGrey);
}

uint16_t UpdateAverage(uint16_t average, uint16_t sample) {
  if (average == 0) return sample;
  uint32_t sum = static_cast<uint32_t>(average) + sample;
  uint32_t half = sum / 2;
  // An odd sum lies halfway between half and half + 1: take the even one.
  if (sum % 2 == 1 && half % 2 == 1) ++half;
  return static_cast<uint16_t>(half);
}

uint8_t ProgressPercent(uint32_t count, uint32_t total) {
  if (total == 0 || count >= total) return 100;
  // The quotient is below 100, so subtraction divides without 64-bit division, which a
  // 16-bit target lacks.
  uint64_t rest = static_cast<uint64_t>(count) * 100;
  uint32_t q = 0;
  while (rest >= total) {
    rest -= total;
    ++q;
  }
  if (rest * 2 > total || (rest * 2 == total && q % 2 == 1)) ++q;
  return static_cast<uint8_t>(q);
}

uint8_t ProgressColour(uint8_t percent) {
  if (percent <= 5) return colour::kRed;
  if (percent <= 25) return colour::kMagenta;
  if (percent <= 45) return colour::kLightBlue;
  if (percent <= 65) return colour::kLightCyan;
  if (percent <= 85) return colour::kYellow;
  return colour::kLightGreen;
}

uint16_t SampleHundredths(const Stamp& before, const Stamp& after) {
  constexpr uint32_t kNanosPerHundredth = 10000000;
  if (after.Seconds < before.Seconds) return 0;
  uint32_t seconds = after.Seconds - before.Seconds;
  int64_t nanos = static_cast<int64_t>(after.Nanoseconds) - before.Nanoseconds;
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
