// CLOCKCHK.EXE, for the tests under DOSBox: reads the timer chip a million times through the
// one reader of korvo and the tools (in counts, 1,193,182 a second), then korvo's clock a
// million times (in nanoseconds), every other reading after an INT 21h call as in a benchmark
// iteration. Writes to CLOCKCHK.TXT in the current folder, for each, the readings, the largest
// step from one reading to the next and the steps back.
#include "platform/dos/clock.h"
#include "testing/dos/phase_timing.h"

namespace korvo::dos::tool {
namespace {

constexpr uint32_t kReadings = 1000000;

struct Steps {
  uint32_t Largest = 0;
  uint32_t Back = 0;

  void Note(int64_t step) {
    if (step < 0) {
      ++Back;
    } else if (step > Largest) {
      Largest = step > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(step);
    }
  }
};

// DOS's time of day (2Ch): an interrupt whose service runs with interrupts off, as the
// benchmarks' file calls do.
inline void DosBetween(uint32_t i) {
  if ((i & 1) == 0) return;
  uint16_t ax = 0x2C00;
  asm volatile("int $0x21" : "+a"(ax) : : "ecx", "edx", "memory", "cc");
}

Steps TimerSteps() {
  Steps steps;
  StartTimer();
  uint32_t last = ReadCounts();
  for (uint32_t i = 0; i < kReadings; ++i) {
    DosBetween(i);
    uint32_t now = ReadCounts();
    steps.Note(static_cast<int32_t>(now - last));
    last = now;
  }
  StopTimer();
  return steps;
}

int64_t Nanoseconds(const Stamp& s) { return static_cast<int64_t>(s.Seconds) * 1000000000 + s.Nanoseconds; }

Steps ClockSteps() {
  Steps steps;
  DosClock clock;
  int64_t last = Nanoseconds(clock.ReadMonotonic());
  for (uint32_t i = 0; i < kReadings; ++i) {
    DosBetween(i);
    int64_t now = Nanoseconds(clock.ReadMonotonic());
    steps.Note(now - last);
    last = now;
  }
  clock.Stop();
  return steps;
}

}  // namespace
}  // namespace korvo::dos::tool

extern "C" int korvo_dos_main() {
  using namespace korvo::dos::tool;
  static const char kResults[] = "CLOCKCHK.TXT";
  Steps timer = TimerSteps();
  Steps clock = ClockSteps();
  ResultFile out(kResults);
  const uint32_t timer_line[] = {kReadings, timer.Largest, timer.Back};
  out.Line("timer", timer_line, 3);
  const uint32_t clock_line[] = {kReadings, clock.Largest, clock.Back};
  out.Line("clock", clock_line, 3);
  return 0;
}
