// Where the speed zones lie: spread evenly from the first sector to the last, each the same
// length, every start on a 64 KiB boundary so that a 64 KiB dd can read exactly the same span.
#pragma once

#include <stdint.h>

#include "platform/drive_host.h"

namespace korvo::drive {

constexpr uint8_t kZoneCount = 16;

struct Zone {
  uint32_t Start = 0;    // first sector read
  uint32_t Sectors = 0;  // how many, a whole number of 64 KiB requests
};

struct ZonePlan {
  uint8_t Count = 0;  // kZoneCount, or fewer on a disc too small for them
  Zone Zones[kZoneCount];
};

// The zones on a disc of capacity sectors, each wanted_sectors long (cut to whole requests).
// The first starts at sector 0 and the last ends within one request of the disc's end. A disc
// too small for kZoneCount zones of that length gets shorter zones, side by side, and a disc
// shorter than kZoneCount requests fewer zones of one request each.
ZonePlan PlaceZones(uint32_t capacity, uint32_t wanted_sectors);

// How much of a zone's start is read untimed: a drive reads ahead into its buffer whenever it
// is idle, so the first buffer-full after a pause would come at the speed of the interface,
// not of the disc. The drive's buffer, at least 2 MiB, in whole requests; at most half the
// zone, and nothing for a zone of one request.
uint32_t LeadSectors(uint32_t zone_sectors, uint32_t buffer_kib);

}  // namespace korvo::drive
