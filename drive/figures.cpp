/*
 * Turns the counts and times kept from a drive's test into speeds, averages and curves. Speeds are
 * worked out on demand from sectors and microseconds, so there is no stored speed to keep in step.
 * A zone or sample that was not timed in one go counts as speed 0, and CurveSpeeds passes those
 * zeros on to the rotation and the outer-to-inner ratio.
 */
#include "drive/figures.h"

#include "drive/rounding.h"

namespace korvo::drive {

uint32_t KilobytesPerSecond(uint64_t sectors, uint64_t microseconds) {
  if (microseconds == 0) return 0;
  // Bytes * 1000 / microseconds is kB/s: 4096 sectors of 2048 bytes in 1000000 microseconds are
  // 8388.6, so 8389.
  return static_cast<uint32_t>(DivideRounded(sectors * kSectorBytes * 1000, microseconds));
}

uint32_t TimesOneX(uint64_t sectors, uint64_t microseconds, MediumFamily family) {
  if (microseconds == 0) return 0;
  return TimesOneXHundredths(DivideRounded(sectors * kSectorBytes * 1000000, microseconds), family);
}

const char* TimingName(Timing timing) {
  switch (timing) {
    case Timing::kTimed: return "timed";
    case Timing::kFailedReads: return "failed reads";
    case Timing::kTooShort: return "too short to time";
    case Timing::kLead: return "lead";
    case Timing::kNotRead: break;
  }
  return "not read";
}

uint32_t ZoneFigure::KilobytesPerSecond() const {
  return State == Timing::kTimed ? drive::KilobytesPerSecond(Sectors, Microseconds) : 0;
}

void AccessFigure::Add(uint64_t microseconds) {
  ++Count;
  TotalMicroseconds += microseconds;
  if (microseconds > WorstMicroseconds) WorstMicroseconds = microseconds;
}

uint64_t AccessFigure::AverageMicroseconds() const { return DivideRounded(TotalMicroseconds, Count); }

void RangeList::Add(const SectorRange& range) {
  Sectors += range.Count;
  ++Ranges;
  // Past the limit only the listing stops: after 30 ranges Ranges is 30 and Listed 24.
  if (Listed < kListedRanges) List[Listed++] = range;
}

uint32_t DriveFigures::SampleKilobytesPerSecond(uint16_t i) const {
  if (i >= Samples.Count || SampleState[i] != Timing::kTimed) return 0;
  return KilobytesPerSecond(SampleLength(Samples, Capacity, i), SampleMicroseconds[i]);
}

// speeds must have room for Samples.Count entries after a scan, else for ZoneCount.
uint16_t DriveFigures::CurveSpeeds(uint32_t* speeds) const {
  if (Scan) {
    for (uint16_t i = 0; i < Samples.Count; ++i) speeds[i] = SampleKilobytesPerSecond(i);
    return Samples.Count;
  }
  for (uint8_t i = 0; i < ZoneCount; ++i) speeds[i] = Zones[i].KilobytesPerSecond();
  return ZoneCount;
}

uint16_t DriveFigures::BarSpeeds(uint32_t* speeds) const {
  if (!Scan || Samples.Count <= kScanBars) return CurveSpeeds(speeds);
  for (uint16_t bar = 0; bar < kScanBars; ++bar) {
    // One bar's end is the next one's start, so no sample is lost or counted twice: of 100 samples
    // bar 0 takes 0 to 2, bar 1 takes 3 to 5 and bar 31 takes 96 to 99.
    uint16_t from = static_cast<uint16_t>(uint32_t{Samples.Count} * bar / kScanBars);
    uint16_t to = static_cast<uint16_t>(uint32_t{Samples.Count} * (bar + 1) / kScanBars);
    uint64_t sectors = 0;
    uint64_t microseconds = 0;
    for (uint16_t i = from; i < to; ++i) {
      if (SampleState[i] != Timing::kTimed) continue;
      sectors += SampleLength(Samples, Capacity, i);
      microseconds += SampleMicroseconds[i];
    }
    // Sectors over time, not a mean of speeds. A bar without a timed sample has no time and gets
    // 0.
    speeds[bar] = KilobytesPerSecond(sectors, microseconds);
  }
  return kScanBars;
}

Rotation DriveFigures::InferredRotation() const {
  uint32_t speeds[kScanSamples];
  return InferRotation(speeds, CurveSpeeds(speeds));
}

uint32_t DriveFigures::OuterToInner() const {
  uint32_t speeds[kScanSamples];
  return OuterToInnerHundredths(speeds, CurveSpeeds(speeds));
}

}  // namespace korvo::drive
