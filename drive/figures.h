// Everything the drive test measured on one drive, as the report and the JSON document read it.
#pragma once

#include <stdint.h>

#include "drive/curve.h"
#include "drive/disc_map.h"
#include "drive/media.h"
#include "drive/zones.h"

namespace korvo::drive {

constexpr uint8_t kListedRanges = 24;
// The curve of a scan in the report: its samples in this many bars.
constexpr uint8_t kScanBars = 32;

// Whether a span's time is a speed of the drive, and why not.
enum class Timing : uint8_t {
  kNotRead,     // the test ended, or its time ran out, before the span was read
  kTimed,       // read in one go: a speed
  kFailedReads, // reads in it failed: its time holds retries and jumps
  kTooShort,    // too short to time (LeastTimedSectors, kLeastTimedMicroseconds)
  kLead,        // within the scan's first LeadSectors, which the drive may hold already
};

// "not read", "timed", "failed reads", "too short to time", "lead".
const char* TimingName(Timing timing);

// sectors read in microseconds as decimal kB/s (1000 bytes), rounded; 0 without a time.
uint32_t KilobytesPerSecond(uint64_t sectors, uint64_t microseconds);
// The same as a multiple of the family's 1x, in hundredths; 0 without a time or a family.
uint32_t TimesOneX(uint64_t sectors, uint64_t microseconds, MediumFamily family);

struct ZoneFigure {
  uint32_t Start = 0;  // the first sector of the timed span
  uint32_t Sectors = 0;
  uint64_t Microseconds = 0;
  Timing State = Timing::kNotRead;
  uint32_t Unreadable = 0;  // in the timed span
  uint32_t NotRead = 0;     // in the timed span

  // Decimal kilobytes (1000 bytes) per second, rounded; 0 without a speed.
  uint32_t KilobytesPerSecond() const;
};

// Single-sector reads after a move, timed one by one.
struct AccessFigure {
  uint8_t Count = 0;  // reads that succeeded and were timed
  uint64_t TotalMicroseconds = 0;
  uint64_t WorstMicroseconds = 0;

  void Add(uint64_t microseconds);
  // The mean in microseconds, rounded; 0 without reads.
  uint64_t AverageMicroseconds() const;
};

enum class AccessState : uint8_t {
  kNotReached,  // the test ended first
  kMeasured,
  kTooSmall,    // the disc is too small to move farther than the drive's cache reaches
};

enum class Ending : uint8_t {
  kComplete,     // every phase ran to its end
  kMediumGone,   // the disc went away or the drive stopped being ready during the test
  kDriveGone,    // the device went away during the test
  kTimeLimit,    // the test's time ran out
  kInterrupted,  // the run was asked to end (Ctrl-C, a signal)
  kMapFull,      // damaged in more places than the test can follow
};

// Sectors in ranges: how many in all, in how many ranges, and the first kListedRanges.
struct RangeList {
  uint32_t Sectors = 0;
  uint16_t Ranges = 0;
  uint8_t Listed = 0;
  SectorRange List[kListedRanges];

  void Add(const SectorRange& range);
};

struct DriveFigures {
  MediumFamily Family = MediumFamily::kUnknown;
  uint32_t Capacity = 0;
  bool Scan = false;  // the whole disc read, its speed kept as samples; else zones
  bool FirstAccessDone = false;
  uint64_t FirstAccessMicroseconds = 0;

  uint8_t ZoneCount = 0;
  ZoneFigure Zones[kZoneCount];

  SamplePlan Samples;
  uint32_t SampleMicroseconds[kScanSamples] = {};
  Timing SampleState[kScanSamples] = {};

  uint32_t PlannedSectors = 0;  // what the zones or the scan set out to read
  uint32_t SectorsRead = 0;
  uint64_t ReadMicroseconds = 0;  // how long the zones' or the scan's first pass took
  uint32_t TimeLimitSeconds = 0;  // the test's time limit as it stood at its end

  AccessState Access = AccessState::kNotReached;
  AccessFigure Random;
  AccessFigure ThirdStroke;
  AccessFigure FullStroke;
  uint32_t SeekDistance = 0;  // the sectors kept between two access reads

  RangeList Unreadable;  // every sector read alone that failed twice, whichever phase met it
  RangeList NotRead;     // of what was set out to read: untried, or only in failed requests

  Ending End = Ending::kComplete;

  // Decimal kB/s of sample i; 0 without a speed.
  uint32_t SampleKilobytesPerSecond(uint16_t i) const;
  // The speeds along the disc for the curve, kB/s, 0 for a span without one: the zones (count
  // ZoneCount), or the samples (count Samples.Count). How many.
  uint16_t CurveSpeeds(uint32_t* speeds) const;
  // The curve as the report draws it: the zones, or the samples in at most kScanBars bars
  // (each bar the samples' sectors over their time). How many.
  uint16_t BarSpeeds(uint32_t* speeds) const;
  Rotation InferredRotation() const;
  uint32_t OuterToInner() const;
};

}  // namespace korvo::drive
