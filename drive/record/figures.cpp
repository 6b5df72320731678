/*
 * Turns the counts, times and states stored by the test into speeds, words and lists of ranges;
 * nothing here reads a disc, and only AccessFigure::Add changes a stored figure. Scan decides
 * whether the samples or the zones form the curve, and CurveSpeeds hides that choice, so that the
 * rotation and the outer-to-inner ratio work from one array of speeds. A span without a speed
 * stays in that array as 0, which keeps the positions along the disc right. The map's ranges are
 * walked with an index that the caller holds.
 */
#include "drive/record/figures.h"

#include "drive/record/rounding.h"

namespace korvo::drive {

uint32_t KilobytesPerSecond(uint64_t sectors, uint64_t microseconds) {
  if (microseconds == 0) return 0;
  // Bytes per microsecond times 1000 are kB/s: 450 sectors in 1000000 us give 450 * 2048 * 1000 /
  // 1000000 = 921.6, rounded to 922. Multiplying first keeps the fraction for the rounding.
  return static_cast<uint32_t>(DivideRounded(sectors * kSectorBytes * 1000, microseconds));
}

uint32_t TimesOneX(uint64_t sectors, uint64_t microseconds, MediumFamily family) {
  if (microseconds == 0) return 0;
  // The factor is 1000000 here, for bytes per second: whole kB/s would round once before the
  // hundredths are formed.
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
  // The drive:: is needed, as the plain name would find this member, which takes no arguments.
  return State == Timing::kTimed ? drive::KilobytesPerSecond(Sectors, Microseconds) : 0;
}

const char* AccessStateName(AccessState state) {
  switch (state) {
    case AccessState::kMeasured: return "measured";
    case AccessState::kTooSmall: return "disc too small";
    case AccessState::kCutShort: return "cut short";
    case AccessState::kNotReached: break;
  }
  return "not reached";
}

const char* BurstStateName(BurstState state) {
  switch (state) {
    case BurstState::kMeasured: return "measured";
    case BurstState::kFailed: return "failed reads";
    case BurstState::kCutShort: return "cut short";
    case BurstState::kNotReached: break;
  }
  return "not reached";
}

uint32_t BurstFigure::KilobytesPerSecond() const {
  return State == BurstState::kMeasured ? drive::KilobytesPerSecond(uint64_t{Reads} * Sectors, Microseconds) : 0;
}

uint32_t DriveFigures::ProcessorPermille() const {
  if (!ProcessorKnown || ReadMicroseconds == 0) return 0;
  uint64_t permille = DivideRounded(ProcessorMicroseconds * 1000, ReadMicroseconds);
  // A share above the whole is held at 1000: 1050000 us of processor time over a pass of 1000000
  // us gives 1000, not 1050.
  return static_cast<uint32_t>(permille > 1000 ? 1000 : permille);
}

void AccessFigure::Add(uint64_t microseconds) {
  ++Count;
  TotalMicroseconds += microseconds;
  if (microseconds > WorstMicroseconds) WorstMicroseconds = microseconds;
}

uint64_t AccessFigure::AverageMicroseconds() const { return DivideRounded(TotalMicroseconds, Count); }

// Sectors(kind) groups the same states by their totals, so a state that changes its kind must
// change in both places.
bool IsOfKind(SectorState state, RangeKind kind) {
  if (kind == RangeKind::kUnreadable) return state == SectorState::kUnreadable;
  return state == SectorState::kUntried || state == SectorState::kFailed || state == SectorState::kTrimmed;
}

bool DriveFigures::NextRange(RangeKind kind, uint32_t& at, SectorRange& range) const {
  // at moves past every range looked at, of the kind or not, so the next call goes on behind the
  // last hit. Start it at 0, and leave the map unchanged between calls, since at is an index into
  // its ranges.
  while (Map.Range(at++, range)) {
    if (IsOfKind(range.State, kind)) return true;
  }
  return false;
}

uint32_t DriveFigures::Sectors(RangeKind kind) const {
  if (kind == RangeKind::kUnreadable) return Map.Total(SectorState::kUnreadable);
  return Map.Total(SectorState::kUntried) + Map.Total(SectorState::kFailed) + Map.Total(SectorState::kTrimmed);
}

uint32_t DriveFigures::Ranges(RangeKind kind) const {
  uint32_t n = 0;
  SectorRange r;
  for (uint32_t at = 0; NextRange(kind, at, r);) ++n;
  return n;
}

uint16_t DriveFigures::SpansReached() const {
  uint16_t n = 0;
  if (Scan) {
    // A span that was read but gave no speed (failed reads, too short, lead) counts as reached
    // too.
    for (uint16_t i = 0; i < Samples.Count; ++i) n += SampleState[i] != Timing::kNotRead;
  } else {
    for (uint8_t i = 0; i < ZoneCount; ++i) n += Zones[i].State != Timing::kNotRead;
  }
  return n;
}

uint32_t DriveFigures::SampleKilobytesPerSecond(uint16_t i) const {
  if (i >= Samples.Count || SampleState[i] != Timing::kTimed) return 0;
  return KilobytesPerSecond(SampleSectors[i], SampleMicroseconds[i]);
}

// Sectors and time are summed apart, so that slow samples weigh by their time: 100 sectors in 100
// ms and 100 in 300 ms give 1024 kB/s, where the mean of the two speeds would be 1365. The caller
// keeps to within the arrays; no bound is checked here.
void DriveFigures::TimedSamples(uint16_t from, uint16_t to, uint64_t& sectors, uint64_t& microseconds) const {
  sectors = 0;
  microseconds = 0;
  for (uint16_t i = from; i < to; ++i) {
    if (SampleState[i] != Timing::kTimed) continue;
    sectors += SampleSectors[i];
    microseconds += SampleMicroseconds[i];
  }
}

// speeds needs room for Samples.Count values after a scan, else for ZoneCount; it is filled
// without a check.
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
    // Each bar ends where the next begins, so no sample is lost or counted twice: of 40 samples,
    // bar 3 takes [3, 5) and bar 4 takes [5, 6). With more samples than bars, no bar is empty.
    uint16_t from = static_cast<uint16_t>(uint32_t{Samples.Count} * bar / kScanBars);
    uint16_t to = static_cast<uint16_t>(uint32_t{Samples.Count} * (bar + 1) / kScanBars);
    uint64_t sectors = 0;
    uint64_t microseconds = 0;
    TimedSamples(from, to, sectors, microseconds);
    speeds[bar] = KilobytesPerSecond(sectors, microseconds);
  }
  return kScanBars;
}

Rotation DriveFigures::InferredRotation() const {
  uint32_t speeds[kScanSamples];
  return InferRotation(speeds, CurveSpeeds(speeds));
}

const char* DriveFigures::RotationWord() const {
  Rotation r = InferredRotation();
  // RotationName's words for kTooFew speak of zones, so a scan needs its own.
  return r == Rotation::kTooFew && Scan ? "too few samples" : RotationName(r);
}

uint32_t DriveFigures::OuterToInner() const {
  uint32_t speeds[kScanSamples];
  uint16_t n = CurveSpeeds(speeds);
  return IsVerdict(InferRotation(speeds, n)) ? OuterToInnerHundredths(speeds, n) : 0;
}

}  // namespace korvo::drive
