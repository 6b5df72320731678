#include "bench/harness.h"

#include "base/failure_text.h"
#include "bench/access_benchmarks.h"
#include "bench/read_benchmarks.h"
#include "console/console.h"
#include "detect/driver.h"
#include "log/log_file.h"
#include "platform/platform.h"

namespace korvo {

namespace {

bool HasFile(const RunState& run, uint16_t drive) {
  return drive >= 1 && drive <= kLastBestDrive && run.BestSize[drive] > 0;
}

bool AnyUnitHasFile(const RunState& run) {
  for (uint16_t unit = run.FirstUnit; unit < UnitEnd(run); ++unit)
    if (HasFile(run, unit)) return true;
  return false;
}

// A medium gone from the drive says more than the failed operation that met its absence.
int FailureCode(RunState& run, int operation_code) {
  int status = run.Pc.MediumStatus(run.CurUnit);
  return status != code::kOk ? status : operation_code;
}

// A unit whose medium failed gets no time, which would be a time of failures: the log says
// "failed" with the survey's text for the code, and the screen shows a red line for the unit.
void ReportFailure(RunState& run, const Benchmark& b, int failure) {
  Text unit_root = Text().AppendChar(DriveLetter(run.CurUnit)).Append(":\\");
  EndStep(run);
  ShowStep(run, Text("unit ").Append(unit_root).Append(" (").Append(FailureText(failure)).AppendChar(')'),
           colour::kRed);
  EndStep(run);
  ShowStep(run, b.OpeningLine, colour::kLightGrey);
  WriteLogLine(run, Text(b.ResultPrefix).Append(unit_root).Append(" : failed ").Append(FailureText(failure)));
}

void RunUnit(RunState& run, const Benchmark& b, Iterations iterations) {
  BenchUnit unit(run);
  unit.Size = run.BestSize[run.CurUnit];
  b.UnitStart(unit);
  if (unit.Failure == 0) unit.Failure = run.Pc.MediumStatus(run.CurUnit);
  uint16_t average = iterations(unit);
  b.UnitEnd(unit);
  if (unit.Failure != 0) return ReportFailure(run, b, FailureCode(run, unit.Failure));
  Text line(b.ResultPrefix);
  line.Append(Text().AppendChar(DriveLetter(run.CurUnit)).Append(":\\ : "));
  WriteLogLine(run, line.AppendNumber(average).Append("ms"));
}

}  // namespace

void OpenBenchmarkFile(BenchUnit& u) {
  Platform& pc = u.run.Pc;
  NoteResult(u, pc.OpenRecords(u.run.BestPath[u.run.CurUnit], u.BenchmarkFile));
  if (u.Failure != 0) return;
  int64_t size = 0;
  NoteResult(u, pc.FileSize(u.BenchmarkFile, size));
  if (size != u.Size) NoteResult(u, code::kMediumChanged);
  // A random access reads nothing itself: an image cut under a mount that still tells the old
  // size shows here, before anything is timed.
  uint8_t first = 0;
  uint16_t got = 0;
  NoteResult(u, pc.Seek(u.BenchmarkFile, 0));
  NoteResult(u, pc.ReadRecords(u.BenchmarkFile, &first, 1, got));
  if (got != 1) NoteShortRead(u, u.BenchmarkFile);
}

void NoteShortRead(BenchUnit& u, Handle file) {
  int64_t size = 0;
  int result = u.pc.FileSize(file, size);
  NoteResult(u, result != 0 ? result : size != u.Size ? code::kMediumChanged : code::kReadFault);
}

void CloseBenchmarkFile(BenchUnit& u) { u.run.Pc.CloseRecords(u.BenchmarkFile); }

void ReachProgressPoint(BenchUnit& unit, const Benchmark& b, uint32_t count) {
  RunState& run = unit.run;
  uint8_t percent = ProgressPercent(count, b.Total);
  ShowProgress(run, Text(b.ProgressPrefix).AppendNumber(percent).Append("%  "), ProgressColour(percent));
  if (b.ProgressPoint != nullptr) b.ProgressPoint(unit);
  // Reads served from the system's cache go on after the disc has gone.
  unit.Failure = run.Pc.MediumStatus(run.CurUnit);
}

void RunBenchmark(RunState& run, const Benchmark& b, Iterations iterations) {
  ShowStep(run, b.OpeningLine, colour::kLightGrey);
  for (uint16_t unit = run.FirstUnit; unit < UnitEnd(run); ++unit) {
    run.CurUnit = static_cast<uint8_t>(unit);
    if (b.ReseedEachUnit) run.Random.Reseed(run.Pc);
    if (HasFile(run, unit)) RunUnit(run, b, iterations);
  }
  run.CurUnit = static_cast<uint8_t>(UnitEnd(run));
  ShowProgress(run, b.ClosingLine, colour::kWhite);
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

uint16_t LongSampleHundredths(Stamp before, Stamp after) {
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
