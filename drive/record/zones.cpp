/*
 * Works out which sectors are to be timed, in whole requests, from the disc's capacity and the
 * drive's buffer. The buffer sets a shortest useful span; zones and samples are then fitted to the
 * disc, with fewer of them when it is small. Where not even one such span fits, a single
 * untimeable one covers the disc.
 */
#include "drive/record/zones.h"

namespace korvo::drive {

namespace {

uint32_t DownToRequest(uint32_t sectors) { return sectors - sectors % kRequestSectors; }

uint32_t UpToRequest(uint64_t sectors) {
  return static_cast<uint32_t>((sectors + kRequestSectors - 1) / kRequestSectors * kRequestSectors);
}

uint32_t AtLeast(uint32_t buffer_kib, uint32_t least_bytes) {
  // Rounded up twice, to sectors and then to requests: 3001 KiB is 1500.5 sectors, so 1501, so
  // 1504.
  uint64_t wanted = (uint64_t{buffer_kib} * 1024 + kSectorBytes - 1) / kSectorBytes;
  uint64_t least = least_bytes / kSectorBytes;
  return UpToRequest(wanted > least ? wanted : least);
}

// Needs length <= usable, or room would wrap, and a Count of at least 1. With 9984 usable sectors
// and six zones of 1536, room is 8448 and the second start is 1689, cut to 1664.
void Spread(ZonePlan& plan, uint32_t usable, uint32_t length) {
  // The starts spread over the room that the last zone leaves.
  uint64_t room = usable - length;
  for (uint8_t i = 0; i < plan.Count; ++i) {
    uint64_t start = plan.Count == 1 ? 0 : room * i / (plan.Count - 1);
    plan.Zones[i].Start = DownToRequest(static_cast<uint32_t>(start));
    plan.Zones[i].Sectors = length;
  }
}

}  // namespace

uint32_t LeadSectors(uint32_t buffer_kib) { return AtLeast(buffer_kib, 2 * 1024 * 1024); }

uint32_t LeastTimedSectors(uint32_t buffer_kib) { return AtLeast(buffer_kib, 1024 * 1024); }

ZonePlan PlaceZones(uint32_t capacity, uint32_t wanted_sectors, uint32_t buffer_kib) {
  ZonePlan plan;
  if (capacity == 0) return plan;
  uint32_t lead = LeadSectors(buffer_kib);
  uint32_t least = lead + LeastTimedSectors(buffer_kib);
  uint32_t usable = DownToRequest(capacity);
  uint32_t length = DownToRequest(wanted_sectors);
  if (length == 0) length = kRequestSectors;
  uint8_t count = kZoneCount;
  if (usable / kZoneCount < length) {
    length = DownToRequest(usable / kZoneCount);
    // Zones too short to time on a disc that would hold fewer that are not: those.
    if (length < least && wanted_sectors >= least) {
      uint32_t fit = usable / least;
      count = static_cast<uint8_t>(fit < kZoneCount ? fit : kZoneCount);
      length = least;
    }
  }
  // 167 sectors end here: no span of 1536 fits, so count is 0. Timeable keeps its default of
  // false.
  if (count == 0 || length == 0) {
    plan.Count = 1;
    plan.Zones[0].Sectors = capacity;
    plan.Zones[0].Lead = DownToRequest(capacity / 2);
    return plan;
  }
  plan.Count = count;
  Spread(plan, usable, length);
  bool timeable = length >= least;
  for (uint8_t i = 0; i < count; ++i) {
    // An untimeable zone keeps a lead of half of it, so that its row still names a span.
    plan.Zones[i].Lead = timeable ? lead : DownToRequest(length / 2);
    plan.Zones[i].Timeable = timeable;
  }
  return plan;
}

SamplePlan PlaceSamples(uint32_t capacity, uint32_t buffer_kib) {
  SamplePlan plan;
  if (capacity == 0) return plan;
  uint32_t least = LeastTimedSectors(buffer_kib);
  uint32_t fit = capacity / least;
  if (fit == 0) {
    plan.Count = 1;
    plan.Sectors = capacity;
    return plan;
  }
  plan.Count = static_cast<uint16_t>(fit < kScanSamples ? fit : kScanSamples);
  // Cutting down cannot go below least, itself a whole number of requests: 20,000 sectors give 39
  // samples of 512.
  plan.Sectors = DownToRequest(capacity / plan.Count);
  plan.Timeable = true;
  return plan;
}

uint32_t SampleStart(const SamplePlan& plan, uint16_t i) { return plan.Sectors * i; }

uint32_t SampleLength(const SamplePlan& plan, uint32_t capacity, uint16_t i) {
  // The last sample also takes what rounding left over: 20,000 - 38 * 512 = 544 sectors.
  if (i + 1 == plan.Count) return capacity - SampleStart(plan, i);
  return plan.Sectors;
}

}  // namespace korvo::drive
