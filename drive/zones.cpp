/*
 * Does the sector arithmetic for the speed test: zone starts and lengths are cut down to whole
 * requests, while the untimed lead is rounded up and then capped.
 */
#include "drive/zones.h"

namespace korvo::drive {

namespace {

uint32_t DownToRequest(uint32_t sectors) { return sectors - sectors % kRequestSectors; }

}  // namespace

ZonePlan PlaceZones(uint32_t capacity, uint32_t wanted_sectors) {
  ZonePlan plan;
  uint32_t usable = DownToRequest(capacity);
  uint32_t requests = usable / kRequestSectors;
  if (requests == 0) return plan;
  plan.Count = requests < kZoneCount ? static_cast<uint8_t>(requests) : kZoneCount;
  uint32_t length = DownToRequest(wanted_sectors);
  // Capacity 10000 leaves 9984 usable; 9984 / 16 = 624, cut to 608. It is never 0, since Count is
  // at most the number of requests.
  uint32_t widest = DownToRequest(usable / plan.Count);
  if (length == 0) length = kRequestSectors;
  if (length > widest) length = widest;
  // Spread the starts over the room that the last zone leaves.
  uint64_t room = usable - length;
  for (uint8_t i = 0; i < plan.Count; ++i) {
    // A single zone would divide by zero. The product is 64 bits wide because room * i can outgrow
    // 32.
    uint64_t start = plan.Count == 1 ? 0 : room * i / (plan.Count - 1);
    plan.Zones[i].Start = DownToRequest(static_cast<uint32_t>(start));
    plan.Zones[i].Sectors = length;
  }
  return plan;
}

uint32_t LeadSectors(uint32_t zone_sectors, uint32_t buffer_kib) {
  constexpr uint32_t kLeast = 2 * 1024 * 1024 / kSectorBytes;
  uint64_t wanted = (uint64_t{buffer_kib} * 1024 + kSectorBytes - 1) / kSectorBytes;
  if (wanted < kLeast) wanted = kLeast;
  // 3001 KiB is 1501 sectors, rounded up to 1504.
  wanted = (wanted + kRequestSectors - 1) / kRequestSectors * kRequestSectors;
  uint32_t most = DownToRequest(zone_sectors / 2);
  return wanted > most ? most : static_cast<uint32_t>(wanted);
}

}  // namespace korvo::drive
