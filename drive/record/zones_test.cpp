#include "drive/record/zones.h"

#include <gtest/gtest.h>

namespace korvo::drive {
namespace {

TEST(PlaceZonesTest, SpreadsSixteenZonesFromFirstToLastSector) {
  // A 700 MB CD's worth of sectors, 8 MiB a zone.
  const uint32_t capacity = 359844;
  ZonePlan plan = PlaceZones(capacity, 4096, 0);
  ASSERT_EQ(plan.Count, kZoneCount);
  EXPECT_EQ(plan.Zones[0].Start, 0u);
  const Zone& last = plan.Zones[kZoneCount - 1];
  EXPECT_LE(last.Start + last.Sectors, capacity);
  EXPECT_GT(last.Start + last.Sectors + kRequestSectors, capacity);  // ends within one request
  uint32_t step = plan.Zones[1].Start - plan.Zones[0].Start;
  for (uint8_t i = 0; i < plan.Count; ++i) {
    const Zone& z = plan.Zones[i];
    EXPECT_EQ(z.Sectors, 4096u);
    EXPECT_EQ(z.Lead, 1024u);
    EXPECT_TRUE(z.Timeable);
    EXPECT_EQ(z.Start % kRequestSectors, 0u) << "a 64 KiB dd could not start there";
    if (i > 0) {
      uint32_t gap = z.Start - plan.Zones[i - 1].Start;
      EXPECT_LE(gap > step ? gap - step : step - gap, kRequestSectors) << "zone " << int(i);
    }
  }
}

// Smaller discs get shorter zones while those can be timed, then fewer that can, then one
// zone of all of it that cannot; zones asked too short stay so, untimeable.
TEST(PlaceZonesTest, SmallDiscsGetZonesThatCanBeTimedOrSayTheyCannot) {
  struct Case {
    uint32_t capacity;
    uint32_t wanted;
    uint32_t buffer_kib;
    uint8_t count;
    uint32_t length;
    bool timeable;
  } cases[] = {
      {16 * 4096, 4096, 0, 16, 4096, true},      // exactly room for all: side by side
      {16 * 4096 - 1, 4096, 0, 16, 4064, true},  // one sector short: one request less each
      {16 * 1536, 4096, 0, 16, 1536, true},      // the shortest that can be timed: a 2 MiB lead and 1 MiB
      {10000, 4096, 0, 6, 1536, true},           // shorter would be too short: fewer zones
      {5 * 32 + 7, 4096, 0, 1, 167, false},      // not even one: a single zone of the whole disc
      {1, 4096, 0, 1, 1, false},
      {1000000, 0, 0, 16, 32, false},            // nothing wanted still reads one request
      {1000000, 100, 0, 16, 96, false},          // cut to whole requests, and too short to time
      {1000000, 1024, 4096, 16, 1024, false},    // a 4 MiB buffer wants an 8 MiB zone
      {100000, 4096, 2048, 16, 4096, true},      // a 2 MiB buffer: 2 MiB lead and 2 MiB timed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    ZonePlan plan = PlaceZones(c.capacity, c.wanted, c.buffer_kib);
    ASSERT_EQ(plan.Count, c.count);
    for (uint8_t i = 0; i < plan.Count; ++i) {
      EXPECT_EQ(plan.Zones[i].Sectors, c.length);
      EXPECT_EQ(plan.Zones[i].Timeable, c.timeable);
      EXPECT_LE(plan.Zones[i].Start + plan.Zones[i].Sectors, c.capacity);
      EXPECT_LT(plan.Zones[i].Lead, plan.Zones[i].Sectors);
      if (i > 0) {
        EXPECT_GE(plan.Zones[i].Start, plan.Zones[i - 1].Start + c.length);
      }
    }
  }
}

TEST(TimedSpanTest, LeadAndLeastFollowTheBufferWithTheirFloors) {
  struct Case {
    uint32_t buffer_kib;
    uint32_t lead;
    uint32_t least;
  } cases[] = {
      {0, 1024, 512},      // no buffer named: 2 MiB lead, 1 MiB timed
      {512, 1024, 512},    // a small buffer: still the floors
      {2048, 1024, 1024},  // QEMU's SCSI drive
      {4096, 2048, 2048},  // a 4 MiB buffer
      {3001, 1504, 1504},  // rounded up to whole requests
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LeadSectors(c.buffer_kib), c.lead) << c.buffer_kib;
    EXPECT_EQ(LeastTimedSectors(c.buffer_kib), c.least) << c.buffer_kib;
  }
}

TEST(PlaceSamplesTest, EqualSpansSideBySideEachLongEnoughToTime) {
  struct Case {
    uint32_t capacity;
    uint32_t buffer_kib;
    uint16_t count;
    uint32_t sectors;
    bool timeable;
  } cases[] = {
      {1000000, 0, 256, 3904, true},
      {1000000, 2048, 256, 3904, true},
      {20000, 0, 39, 512, true},   // 39 spans of at least 1 MiB
      {20000, 2048, 19, 1024, true},
      {224, 0, 1, 224, false},     // too small: one span, untimeable
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    SamplePlan plan = PlaceSamples(c.capacity, c.buffer_kib);
    EXPECT_EQ(plan.Count, c.count);
    EXPECT_EQ(plan.Sectors, c.sectors);
    EXPECT_EQ(plan.Timeable, c.timeable);
    uint32_t end = 0;
    for (uint16_t i = 0; i < plan.Count; ++i) {
      EXPECT_EQ(SampleStart(plan, i), end);
      end += SampleLength(plan, c.capacity, i);
    }
    EXPECT_EQ(end, c.capacity) << "the last sample reaches the disc's end";
  }
}

}  // namespace
}  // namespace korvo::drive
