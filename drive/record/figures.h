// Everything the drive test measured on one drive, as the report and the JSON document read it.
#pragma once

#include <stdint.h>

#include "drive/record/curve.h"
#include "drive/record/disc_map.h"
#include "drive/record/media.h"
#include "drive/record/zones.h"

namespace korvo::drive {

// The curve of a scan in the report: its samples in this many bars.
constexpr uint8_t kScanBars = 32;

// Whether a span's time is a speed of the drive, and why not.
enum class Timing : uint8_t {
  kNotRead,     // the test ended, or its time ran out, before the span was read
  kTimed,       // read in one go: a speed
  kFailedReads, // reads in it failed: its time holds retries and jumps (a zone), or none of
                // its requests was read whole in sequence (a sample)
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

// The access times' reads: random ones over the whole disc, and as many of each stroke.
constexpr uint8_t kRandomSeeks = 100;
constexpr uint8_t kStrokeSeeks = 20;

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
  kCutShort,    // begun, but the test ended before the last read
};

// The burst rate: one request read again and again, which a drive answers from its buffer, so
// that the time is its interface's, not its disc's.
enum class BurstState : uint8_t {
  kNotReached,  // the test ended first
  kMeasured,    // at least kBurstLeastReads reads and kBurstMicroseconds, or kBurstReads
  kFailed,      // the request could not be read
  kCutShort,    // begun, but the test ended before its least reads and time
};

// The burst: at least kBurstLeastReads reads and kBurstMicroseconds, at most kBurstReads.
constexpr uint16_t kBurstReads = 64;
constexpr uint16_t kBurstLeastReads = 8;
constexpr uint64_t kBurstMicroseconds = 250000;

struct BurstFigure {
  BurstState State = BurstState::kNotReached;
  uint16_t Reads = 0;      // timed reads of the request (also those of a burst cut short)
  uint16_t Sectors = 0;    // in each
  uint32_t Start = 0;      // its first sector
  uint64_t Microseconds = 0;  // all of them

  // Decimal kB/s, rounded; 0 without a figure.
  uint32_t KilobytesPerSecond() const;
};

// "not reached", "measured", "disc too small", "cut short".
const char* AccessStateName(AccessState state);
// "not reached", "measured", "failed reads", "cut short".
const char* BurstStateName(BurstState state);

// Why a drive's test stopped before its end: kNone while it goes on, and at its end when every
// phase ran.
enum class Halt : uint8_t {
  kNone,
  kMediumGone,     // the disc went away or the drive stopped being ready
  kDriveGone,      // the device went away
  kMediumChanged,  // another disc (or the same one again) was put in
  kTimeLimit,      // the test's time ran out
  kInterrupted,    // the run was asked to end (Ctrl-C, a signal)
  kMapFull,        // damaged in more places than the map can follow
  kNotKept,        // what was read could not be kept: the image or the map could not be written
};

// The two lists of ranges a test ends with: the unreadable sectors, and those set out to read
// but not read (untried, or only in failed requests).
enum class RangeKind : uint8_t { kUnreadable, kNotRead };
bool IsOfKind(SectorState state, RangeKind kind);

struct DriveFigures {
  MediumFamily Family = MediumFamily::kUnknown;
  uint32_t Capacity = 0;
  bool Scan = false;  // the whole disc read, its speed kept as samples; else zones
  bool FirstAccessDone = false;
  uint64_t FirstAccessMicroseconds = 0;

  uint8_t ZoneCount = 0;
  ZoneFigure Zones[kZoneCount];

  SamplePlan Samples;
  // A sample is timed from its requests read whole straight after one read whole: their
  // sectors and time, so that a failed read, its retries and the move after it stay out.
  uint32_t SampleSectors[kScanSamples] = {};
  uint32_t SampleMicroseconds[kScanSamples] = {};
  Timing SampleState[kScanSamples] = {};

  uint32_t PlannedSectors = 0;  // what the zones or the scan set out to read
  uint32_t SectorsRead = 0;
  uint32_t ReadBefore = 0;  // of them, read in earlier runs, as the map the run went on from said
  uint32_t PassSectors = 0;       // what the zones' or the scan's first pass read
  uint64_t ReadMicroseconds = 0;  // how long that pass took
  uint32_t TimeLimitSeconds = 0;  // the test's time limit as it stood at its end

  AccessState Access = AccessState::kNotReached;
  AccessFigure Random;
  AccessFigure ThirdStroke;
  AccessFigure FullStroke;
  uint32_t SeekDistance = 0;  // the sectors kept between two access reads

  BurstFigure Burst;
  // The program's processor time over the zones' or the scan's first pass, whose wall time is
  // ReadMicroseconds; not known where the system does not count it.
  bool ProcessorKnown = false;
  uint64_t ProcessorMicroseconds = 0;

  // What is left beyond "read": every sector read alone that failed twice, whichever phase
  // met it, and of what was set out to read what is still untried or only in failed requests.
  DiscMap Map;

  Halt Halted = Halt::kNone;

  // The sectors of the kind, and its ranges.
  uint32_t Sectors(RangeKind kind) const;
  uint32_t Ranges(RangeKind kind) const;
  // The first range of the kind from the map's index at on; at then follows it. False at the end.
  bool NextRange(RangeKind kind, uint32_t& at, SectorRange& range) const;
  // The zones' or the samples' spans reached: a zone measured, a sample not "not read". How many.
  uint16_t SpansReached() const;

  // Decimal kB/s of sample i; 0 without a speed.
  uint32_t SampleKilobytesPerSecond(uint16_t i) const;
  // The timed sectors and their time of samples [from, to).
  void TimedSamples(uint16_t from, uint16_t to, uint64_t& sectors, uint64_t& microseconds) const;
  // The speeds along the disc for the curve, kB/s, 0 for a span without one: the zones (count
  // ZoneCount), or the samples (count Samples.Count). How many.
  uint16_t CurveSpeeds(uint32_t* speeds) const;
  // The curve as the report draws it: the zones, or the samples in at most kScanBars bars
  // (each bar the samples' sectors over their time). How many.
  uint16_t BarSpeeds(uint32_t* speeds) const;
  Rotation InferredRotation() const;
  // The rotation's word: a verdict (RotationName), or why there is none: "too few zones",
  // "too few samples", "too little of the disc".
  const char* RotationWord() const;
  // The processor time against the pass's wall time in tenths of a percent (21 is 2.1 %),
  // at most 1000; 0 when not known.
  uint32_t ProcessorPermille() const;
  // The outer speeds against the inner in hundredths; 0 without a verdict.
  uint32_t OuterToInner() const;
};

}  // namespace korvo::drive
