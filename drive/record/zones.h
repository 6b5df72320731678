// Where the timed spans lie. The zones: spread evenly from the first sector to the last, each
// the same length, every start on a 64 KiB boundary so that a 64 KiB dd can read exactly the
// same span. The scan's samples: the whole disc cut into equal spans, side by side. And what
// a span needs to be timed at all.
#pragma once

#include <stdint.h>

#include "platform/drive_host.h"

namespace korvo::drive {

constexpr uint8_t kZoneCount = 16;
constexpr uint16_t kScanSamples = 256;

// A drive reads ahead into its buffer whenever it is idle, so the first buffer-full after a
// pause comes at the speed of the interface, not of the disc: a zone starts with a lead read
// untimed, the drive's buffer and at least 2 MiB, in whole requests.
uint32_t LeadSectors(uint32_t buffer_kib);
// The shortest span timed: the drive's buffer and at least 1 MiB, in whole requests, so that
// what the drive held already makes up at most about half of it.
uint32_t LeastTimedSectors(uint32_t buffer_kib);
// The least time of a timed span: the clock counts microseconds, so its last digit is worth
// at most 0.1 % of it.
constexpr uint64_t kLeastTimedMicroseconds = 1000;

struct Zone {
  uint32_t Start = 0;    // first sector read
  uint32_t Sectors = 0;  // how many: whole 64 KiB requests, but on a disc shorter than one
  uint32_t Lead = 0;     // the first sectors, read untimed
  bool Timeable = false; // the lead is whole and the rest at least LeastTimedSectors
};

struct ZonePlan {
  uint8_t Count = 0;  // kZoneCount, or fewer on a disc too small for them
  Zone Zones[kZoneCount];
};

// The zones on a disc of capacity sectors, each wanted_sectors long (cut to whole requests).
// The first starts at sector 0 and the last ends within one request of the disc's end. A disc
// too small for kZoneCount zones of that length gets shorter zones, side by side, as long as
// they can be timed; else fewer zones that can; a disc too small for even one gets a single
// untimeable zone of all of it, so that every sector is still read. Zones asked shorter than
// can be timed are read, untimeable.
ZonePlan PlaceZones(uint32_t capacity, uint32_t wanted_sectors, uint32_t buffer_kib);

// The scan's samples: Count spans of Sectors each from sector 0, the last one reaching the
// disc's end; each at least LeastTimedSectors long, or a single untimeable one on a disc too
// small for that.
struct SamplePlan {
  uint16_t Count = 0;
  uint32_t Sectors = 0;
  bool Timeable = false;
};
SamplePlan PlaceSamples(uint32_t capacity, uint32_t buffer_kib);
// The first sector of sample i and how many it holds.
uint32_t SampleStart(const SamplePlan& plan, uint16_t i);
uint32_t SampleLength(const SamplePlan& plan, uint32_t capacity, uint16_t i);

}  // namespace korvo::drive
