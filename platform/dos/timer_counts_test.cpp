#include "platform/dos/timer_counts.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <string>

namespace korvo::dos {
namespace {

constexpr uint64_t kRate = 1193182;
constexpr uint64_t kBillion = 1000000000;

uint64_t TotalNanos(const Stamp& s) { return s.Seconds * kBillion + s.Nanoseconds; }

// Empty when the stamp is the exact time of counts: whole seconds exact, nanoseconds within
// 1 ns of the true value rounded down and below a second.
std::string Mismatch(const Stamp& s, unsigned __int128 counts) {
  auto exact = static_cast<uint64_t>(counts * kBillion / kRate);
  int64_t off = static_cast<int64_t>(s.Nanoseconds) - static_cast<int64_t>(exact % kBillion);
  if (s.Seconds == exact / kBillion && s.Nanoseconds < kBillion && off >= -1 && off <= 1) return "";
  return std::to_string(static_cast<uint64_t>(counts)) + " counts gave " + std::to_string(s.Seconds) + " s " +
         std::to_string(s.Nanoseconds) + " ns, not " + std::to_string(exact / kBillion) + " s " +
         std::to_string(exact % kBillion) + " ns";
}

// Every count of a second, as the clock turns the counts into the current second into
// nanoseconds when it is read.
TEST(TimerCountsTest, EveryCountOfASecondIsWithinOneNanosecond) {
  uint32_t previous = 0;
  for (uint32_t counts = 0; counts < kRate; ++counts) {
    Stamp s;
    s.Nanoseconds = CountsToNanoseconds(counts);
    ASSERT_EQ(Mismatch(s, counts), "");
    ASSERT_TRUE(counts == 0 || s.Nanoseconds > previous) << counts << " went back in time";
    previous = s.Nanoseconds;
  }
}

// Spans as a run's readings give them, small and large mixed, on both sides of a second: the
// running stamp stays the exact time of their sum, never goes back, and carries into seconds.
TEST(TimerCountsTest, CountStampAddsSpansWithoutDrift) {
  const uint32_t spans[] = {0,         1,        7,        65535,          65536,     1193181,
                            1193182,   1193183,  2386364,  60000u * 65536u, UINT32_MAX};
  CountStamp stamp;
  unsigned __int128 counts = 0;
  uint64_t previous = 0;
  uint32_t state = 1;
  for (int i = 0; i < 3000000; ++i) {
    state = state * 1664525u + 1013904223u;
    // Mostly the few hundred counts of one iteration, now and then one of the fixed spans.
    uint32_t span = i % 1000 == 999 ? spans[(i / 1000) % 11] : (state >> 22);
    stamp.Add(span);
    counts += span;
    Stamp now = stamp.Now();
    ASSERT_EQ(Mismatch(now, counts), "") << i;
    ASSERT_GE(TotalNanos(now), previous) << i;
    previous = TotalNanos(now);
  }
}

// One span from zero, across the whole 32-bit range, as a long reading adds it.
TEST(TimerCountsTest, SingleSpansOverTheWholeRange) {
  for (uint64_t counts = 0; counts <= UINT32_MAX; counts += 65521) {
    CountStamp stamp;
    stamp.Add(static_cast<uint32_t>(counts));
    ASSERT_EQ(Mismatch(stamp.Now(), counts), "");
  }
}

// A day's span in the clock's steps of 60000 ticks adds up to the day.
TEST(TimerCountsTest, StepsAddUpToADay) {
  constexpr uint32_t kTicksPerDay = 0x1800B0;
  constexpr uint32_t kStep = 60000;
  CountStamp stamp;
  uint32_t ticks = 0;
  while (ticks < kTicksPerDay) {
    uint32_t n = kTicksPerDay - ticks < kStep ? kTicksPerDay - ticks : kStep;
    stamp.Add(n * 65536u);
    ticks += n;
  }
  EXPECT_EQ(Mismatch(stamp.Now(), static_cast<unsigned __int128>(kTicksPerDay) * 65536), "");
  EXPECT_EQ(stamp.Now().Seconds, 86399u);
}

}  // namespace
}  // namespace korvo::dos
