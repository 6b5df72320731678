#include "drive/zones.h"

#include <gtest/gtest.h>

namespace korvo::drive {
namespace {

TEST(PlaceZonesTest, SpreadsSixteenZonesFromFirstToLastSector) {
  // A 700 MB CD's worth of sectors, 8 MiB a zone.
  const uint32_t capacity = 359844;
  ZonePlan plan = PlaceZones(capacity, 4096);
  ASSERT_EQ(plan.Count, kZoneCount);
  EXPECT_EQ(plan.Zones[0].Start, 0u);
  const Zone& last = plan.Zones[kZoneCount - 1];
  EXPECT_LE(last.Start + last.Sectors, capacity);
  EXPECT_GT(last.Start + last.Sectors + kRequestSectors, capacity);  // ends within one request
  uint32_t step = plan.Zones[1].Start - plan.Zones[0].Start;
  for (uint8_t i = 0; i < plan.Count; ++i) {
    const Zone& z = plan.Zones[i];
    EXPECT_EQ(z.Sectors, 4096u);
    EXPECT_EQ(z.Start % kRequestSectors, 0u) << "a 64 KiB dd could not start there";
    if (i > 0) {
      uint32_t gap = z.Start - plan.Zones[i - 1].Start;
      EXPECT_LE(gap > step ? gap - step : step - gap, kRequestSectors) << "zone " << int(i);
    }
  }
}

TEST(PlaceZonesTest, SmallDiscsGetShorterOrFewerZonesThatNeverOverlap) {
  struct Case {
    uint32_t capacity;
    uint32_t wanted;
    uint8_t count;
    uint32_t length;
  } cases[] = {
      {16 * 4096, 4096, 16, 4096},     // exactly room for all: side by side
      {16 * 4096 - 1, 4096, 16, 4064}, // one sector short: one request less each
      {10000, 4096, 16, 608},          // shorter zones
      {5 * 32 + 7, 4096, 5, 32},       // fewer zones than requests would allow 16
      {31, 4096, 0, 0},                // not even one request
      {1000000, 0, 16, 32},            // nothing wanted still reads one request
      {1000000, 100, 16, 96},          // cut to whole requests
  };
  for (const Case& c : cases) {
    ZonePlan plan = PlaceZones(c.capacity, c.wanted);
    ASSERT_EQ(plan.Count, c.count) << c.capacity;
    for (uint8_t i = 0; i < plan.Count; ++i) {
      EXPECT_EQ(plan.Zones[i].Sectors, c.length) << c.capacity;
      EXPECT_LE(plan.Zones[i].Start + plan.Zones[i].Sectors, c.capacity);
      if (i > 0) {
        EXPECT_GE(plan.Zones[i].Start, plan.Zones[i - 1].Start + c.length) << c.capacity;
      }
    }
  }
}

TEST(LeadSectorsTest, TheDriveBufferAtLeastTwoMebibytesAtMostHalfTheZone) {
  struct Case {
    uint32_t zone;
    uint32_t buffer_kib;
    uint32_t lead;
  } cases[] = {
      {4096, 0, 1024},     // no buffer named: 2 MiB
      {4096, 512, 1024},   // a small buffer: still 2 MiB
      {8192, 4096, 2048},  // a 4 MiB buffer
      {8192, 3001, 1504},  // rounded up to whole requests
      {4096, 8192, 2048},  // never more than half the zone
      {96, 0, 32},         // half of three requests, cut to one
      {32, 0, 0},          // a zone of one request is all timed
  };
  for (const Case& c : cases) EXPECT_EQ(LeadSectors(c.zone, c.buffer_kib), c.lead) << c.zone << " " << c.buffer_kib;
}

}  // namespace
}  // namespace korvo::drive
