// Everything the drive test measured on one drive, as the report and the JSON document read it.
#pragma once

#include <stdint.h>

#include "drive/curve.h"
#include "drive/media.h"
#include "drive/zones.h"

namespace korvo::drive {

constexpr uint8_t kListedUnreadable = 64;

struct ZoneFigure {
  uint32_t Start = 0;  // the first sector of the timed span
  uint32_t Sectors = 0;
  uint64_t Microseconds = 0;
  uint32_t Unreadable = 0;
  bool Measured = false;

  // Decimal kilobytes (1000 bytes) per second, rounded; 0 when not measured.
  uint32_t KilobytesPerSecond() const;
  uint64_t BytesPerSecond() const;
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

enum class Ending : uint8_t {
  kComplete,    // every phase ran to its end
  kMediumGone,  // the disc went away or the drive stopped being ready during the test
  kDriveGone,   // the device went away during the test
};

struct DriveFigures {
  MediumFamily Family = MediumFamily::kUnknown;
  bool FirstAccessDone = false;
  uint64_t FirstAccessMicroseconds = 0;

  uint8_t ZoneCount = 0;
  ZoneFigure Zones[kZoneCount];

  AccessFigure Random;
  AccessFigure ThirdStroke;
  AccessFigure FullStroke;
  uint32_t SeekDistance = 0;  // the sectors kept between two access reads

  uint32_t UnreadableCount = 0;  // every sector that failed twice; the first ones are listed
  uint8_t Listed = 0;
  uint32_t UnreadableSectors[kListedUnreadable] = {};

  Ending End = Ending::kComplete;

  void NoteUnreadable(uint32_t lba);
  // The zones' speeds in kB/s for the curve: 0 for a zone not measured or with unreadable
  // sectors; count is ZoneCount.
  void ZoneSpeeds(uint32_t* speeds) const;
  Rotation InferredRotation() const;
};

}  // namespace korvo::drive
