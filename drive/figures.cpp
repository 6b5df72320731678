#include "drive/figures.h"

#include "drive/rounding.h"

namespace korvo::drive {

uint64_t ZoneFigure::BytesPerSecond() const {
  if (!Measured || Microseconds == 0) return 0;
  return DivideRounded(uint64_t{Sectors} * kSectorBytes * 1000000, Microseconds);
}

uint32_t ZoneFigure::KilobytesPerSecond() const {
  if (!Measured || Microseconds == 0) return 0;
  return static_cast<uint32_t>(DivideRounded(uint64_t{Sectors} * kSectorBytes * 1000, Microseconds));
}

void AccessFigure::Add(uint64_t microseconds) {
  ++Count;
  TotalMicroseconds += microseconds;
  if (microseconds > WorstMicroseconds) WorstMicroseconds = microseconds;
}

uint64_t AccessFigure::AverageMicroseconds() const { return DivideRounded(TotalMicroseconds, Count); }

void DriveFigures::NoteUnreadable(uint32_t lba) {
  ++UnreadableCount;
  if (Listed < kListedUnreadable) UnreadableSectors[Listed++] = lba;
}

void DriveFigures::ZoneSpeeds(uint32_t* speeds) const {
  // A zone's time with retries in it is no speed of the drive.
  for (uint8_t i = 0; i < ZoneCount; ++i) {
    speeds[i] = Zones[i].Unreadable == 0 ? Zones[i].KilobytesPerSecond() : 0;
  }
}

Rotation DriveFigures::InferredRotation() const {
  uint32_t speeds[kZoneCount];
  ZoneSpeeds(speeds);
  return InferRotation(speeds, ZoneCount);
}

}  // namespace korvo::drive
