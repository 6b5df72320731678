/*
 * Checks seek plans by their properties rather than against stored sector lists: moves are long
 * enough, targets stay on the disc, and equal start values repeat. The random test on a DVD-sized
 * disc takes its distance from CacheSafeDistance, while the tiny-disc and stroke tests fix their
 * own. ExpectFarApart walks a plan from its lead onward for both kinds of plan.
 */
#include "drive/reading/seek_plan.h"

#include <gtest/gtest.h>

namespace korvo::drive {
namespace {

uint32_t Apart(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// Every move of a plan, lead included, covers at least distance sectors and stays on the disc.
void ExpectFarApart(const SeekPlan& plan, uint32_t capacity, uint32_t distance, const char* what) {
  uint32_t last = plan.Lead;
  for (uint8_t i = 0; i < plan.Count; ++i) {
    EXPECT_LT(plan.Targets[i], capacity) << what << " " << int(i);
    EXPECT_GE(Apart(plan.Targets[i], last), distance) << what << " " << int(i);
    last = plan.Targets[i];
  }
}

TEST(SeekPlanTest, CacheSafeDistanceFollowsTheBufferOrIsNone) {
  EXPECT_EQ(CacheSafeDistance(359844, 0), 2048u);      // the 4 MiB floor
  EXPECT_EQ(CacheSafeDistance(359844, 4096), 4096u);   // twice a 4 MiB buffer
  EXPECT_EQ(CacheSafeDistance(16384, 4096), 4096u);    // room for four such moves
  // Four moves of 4096 need 16384 sectors, so one sector less gives 0.
  EXPECT_EQ(CacheSafeDistance(16383, 4096), 0u);       // no room: no access times
  EXPECT_EQ(CacheSafeDistance(224, 512), 0u);
}

TEST(SeekPlanTest, RandomSetIsRepeatableAndKeepsItsDistance) {
  const uint32_t capacity = 2295104;  // a single-layer DVD
  uint32_t distance = CacheSafeDistance(capacity, 2048);
  SeekPlan a = RandomSeeks(capacity, distance, 1);
  SeekPlan b = RandomSeeks(capacity, distance, 1);
  SeekPlan c = RandomSeeks(capacity, distance, 2);
  ASSERT_EQ(a.Count, kRandomSeeks);
  ExpectFarApart(a, capacity, distance, "random");
  int same = 0;
  uint32_t low = capacity;
  uint32_t high = 0;
  for (uint8_t i = 0; i < a.Count; ++i) {
    EXPECT_EQ(a.Targets[i], b.Targets[i]);
    // Counts positions where both sets agree; up to two chance matches are let through.
    same += a.Targets[i] == c.Targets[i];
    if (a.Targets[i] < low) low = a.Targets[i];
    if (a.Targets[i] > high) high = a.Targets[i];
  }
  EXPECT_LT(same, 3) << "another start value gives another set";
  EXPECT_LT(low, capacity / 10) << "the set covers the whole disc";
  EXPECT_GT(high, capacity / 10 * 9);
}

TEST(SeekPlanTest, RandomSetOnATinyDiscStillMovesFar) {
  // When every draw lands too near, the target becomes the last one plus 50, modulo 100: 50 away
  // in either direction, so the 40 still holds.
  SeekPlan plan = RandomSeeks(100, 40, 7);
  ExpectFarApart(plan, 100, 40, "tiny");
}

TEST(SeekPlanTest, StrokesCoverTheirShareOfTheDiscAndNeverReadASectorTwice) {
  const uint32_t capacity = 359844;
  const uint32_t distance = 2048;
  // For the 1/3 stroke, a far visit at 119948 + v * 2048 is followed by a near one at (v + 1) *
  // 2048, so the shortest move is 117900.
  struct Case {
    const char* what;
    SeekPlan plan;
    uint32_t shortest_move;
  } cases[] = {
      {"1/3 stroke", ThirdStrokeSeeks(capacity, distance), capacity / 3 - distance},
      {"full stroke", FullStrokeSeeks(capacity, distance), capacity - 1 - 2 * 10 * distance},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.plan.Count, kStrokeSeeks) << c.what;
    ExpectFarApart(c.plan, capacity, c.shortest_move, c.what);
    for (uint8_t i = 0; i < c.plan.Count; ++i) {
      EXPECT_NE(c.plan.Targets[i], c.plan.Lead) << c.what;
      for (uint8_t j = 0; j < i; ++j) {
        // Stricter than inequality: even visits that are not consecutive must lie a full distance
        // apart.
        EXPECT_GE(Apart(c.plan.Targets[i], c.plan.Targets[j]), distance) << c.what << " " << int(i) << " " << int(j);
      }
    }
  }
}

}  // namespace
}  // namespace korvo::drive
