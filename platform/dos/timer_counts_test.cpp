#include "platform/dos/timer_counts.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <string>

namespace korvo::dos {
namespace {

constexpr uint64_t kRate = 1193182;
constexpr uint64_t kBillion = 1000000000;
// Every count times a billion fits in 64 bits, so the reference needs no rounding.
static_assert(uint64_t{UINT32_MAX} * kBillion / kBillion == UINT32_MAX);

uint64_t ExactNanos(uint32_t counts) { return counts * kBillion / kRate; }

// Empty when counts converts as it should: whole seconds exact, nanoseconds within 1 ns of the
// true value rounded down and below a second.
std::string Mismatch(uint32_t counts) {
  Stamp s = CountsToStamp(counts);
  uint64_t exact = ExactNanos(counts);
  int64_t off = static_cast<int64_t>(s.Nanoseconds) - static_cast<int64_t>(exact % kBillion);
  if (s.Seconds == exact / kBillion && s.Nanoseconds < kBillion && off >= -1 && off <= 1) return "";
  return std::to_string(counts) + " counts gave " + std::to_string(s.Seconds) + " s " +
         std::to_string(s.Nanoseconds) + " ns, not " + std::to_string(exact / kBillion) + " s " +
         std::to_string(exact % kBillion) + " ns";
}

uint64_t TotalNanos(const Stamp& s) { return s.Seconds * kBillion + s.Nanoseconds; }

TEST(TimerCountsTest, ConvertsCountsLikeExactArithmetic) {
  const uint32_t cases[] = {
      0, 1, 2, 21, 65535, 65536, 65537,
      1193181, 1193182, 1193183,                 // either side of one second
      2 * 1193182 - 1, 2 * 1193182, 2 * 1193182 + 1,
      60000u * 65536u,                           // the clock's largest single step
      1573040u * 65536u / 2,                     // half a day of ticks
      3599u * 1193182u + 1193181u, 0x7FFFFFFF, 0x80000000, UINT32_MAX - 1, UINT32_MAX,
  };
  for (uint32_t counts : cases) EXPECT_EQ(Mismatch(counts), "");
}

// Every position within a second, at the start of the range and near its top.
TEST(TimerCountsTest, EveryFractionOfASecondIsWithinOneNanosecond) {
  for (uint32_t base : {0u, 3000u * 1193182u}) {
    uint64_t previous = 0;
    for (uint32_t rest = 0; rest <= kRate; ++rest) {
      uint32_t counts = base + rest;
      std::string mismatch = Mismatch(counts);
      ASSERT_EQ(mismatch, "");
      uint64_t total = TotalNanos(CountsToStamp(counts));
      ASSERT_TRUE(rest == 0 || total > previous) << counts << " went back in time";
      previous = total;
    }
  }
}

TEST(TimerCountsTest, SweepOfTheWholeRangeIsWithinOneNanosecond) {
  uint64_t previous = 0;
  for (uint64_t counts = 0; counts <= UINT32_MAX; counts += 65521) {
    ASSERT_EQ(Mismatch(static_cast<uint32_t>(counts)), "");
    uint64_t total = TotalNanos(CountsToStamp(static_cast<uint32_t>(counts)));
    ASSERT_TRUE(counts == 0 || total > previous) << counts;
    previous = total;
  }
}

// The clock adds a day's span in steps of 60000 ticks; the sum must not drift from the truth
// by more than a nanosecond a step.
TEST(TimerCountsTest, StepsAddUpToADayWithoutDrift) {
  constexpr uint32_t kTicksPerDay = 0x1800B0;
  constexpr uint32_t kStep = 60000;
  Stamp sum;
  uint32_t ticks = 0;
  int steps = 0;
  while (ticks < kTicksPerDay) {
    uint32_t n = kTicksPerDay - ticks < kStep ? kTicksPerDay - ticks : kStep;
    sum = AddStamps(sum, CountsToStamp(n * 65536u));
    ticks += n;
    ++steps;
  }
  unsigned __int128 exact = static_cast<unsigned __int128>(kTicksPerDay) * 65536 * kBillion / kRate;
  auto got = static_cast<unsigned __int128>(TotalNanos(sum));
  EXPECT_EQ(sum.Seconds, 86399u);
  EXPECT_LE(got > exact ? got - exact : exact - got, static_cast<unsigned __int128>(steps));
}

// Spans as a run's readings give them, small and large mixed, on both sides of the quick
// path's bound: the running stamp stays within a nanosecond of the exact conversion of their
// sum, never goes back, and carries into seconds.
TEST(TimerCountsTest, CountStampAddsSpansWithoutDrift) {
  const uint32_t spans[] = {0, 1, 7, 65535, 65536, CountStamp::kQuickSpan - 1, CountStamp::kQuickSpan,
                            CountStamp::kQuickSpan + 1, 1193182, 60000u * 65536u};
  CountStamp stamp;
  unsigned __int128 counts = 0;
  uint64_t previous = 0;
  uint32_t state = 1;
  for (int i = 0; i < 3000000; ++i) {
    state = state * 1664525u + 1013904223u;
    // Mostly the few hundred counts of one iteration, now and then one of the fixed spans.
    uint32_t span = i % 1000 == 999 ? spans[(i / 1000) % 10] : (state >> 22);
    stamp.Add(span);
    counts += span;
    uint64_t now = TotalNanos(stamp.Now());
    ASSERT_GE(now, previous) << i;
    ASSERT_LT(stamp.Now().Nanoseconds, kBillion) << i;
    previous = now;
  }
  auto exact = static_cast<uint64_t>(counts * kBillion / kRate);
  uint64_t got = TotalNanos(stamp.Now());
  // One nanosecond for each conversion the long spans take by division.
  EXPECT_LE(got > exact ? got - exact : exact - got, 3000u) << got << " ns, not " << exact;
}

TEST(TimerCountsTest, AddStampsCarriesIntoSeconds) {
  struct Case {
    Stamp a, b, sum;
  } cases[] = {
      {{0, 0}, {0, 0}, {0, 0}},
      {{5, 1}, {7, 2}, {12, 3}},
      {{0, 999999999}, {0, 0}, {0, 999999999}},
      {{1, 999999999}, {0, 1}, {2, 0}},
      {{0, 500000000}, {0, 500000000}, {1, 0}},
      {{0, 499999999}, {0, 500000000}, {0, 999999999}},
      {{0, 999999999}, {0, 999999999}, {1, 999999998}},
      {{4000000000u, 600000000}, {200000000, 400000001}, {4200000001u, 1}},
  };
  for (const Case& c : cases) {
    for (bool swapped : {false, true}) {
      Stamp s = swapped ? AddStamps(c.b, c.a) : AddStamps(c.a, c.b);
      EXPECT_EQ(s.Seconds, c.sum.Seconds) << c.a.Seconds << "." << c.a.Nanoseconds << " + "
                                          << c.b.Seconds << "." << c.b.Nanoseconds;
      EXPECT_EQ(s.Nanoseconds, c.sum.Nanoseconds) << c.a.Seconds << "." << c.a.Nanoseconds
                                                  << " + " << c.b.Seconds << "."
                                                  << c.b.Nanoseconds;
    }
  }
}

}  // namespace
}  // namespace korvo::dos
