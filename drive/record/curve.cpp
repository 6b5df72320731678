/*
 * Judges from zone speeds, ordered from the inner to the outer edge, how a disc is spun, and
 * scales the same speeds to levels for a small graph. Zero marks a zone without a figure: Figures
 * drops these before ratios are taken, while InferRotation returns to the full array to see
 * whether both ends were measured.
 */
#include "drive/record/curve.h"

#include "drive/record/rounding.h"

namespace korvo::drive {

namespace {

// The non-zero speeds, in order.
uint16_t Figures(const uint32_t* speeds, uint16_t count, uint32_t* out) {
  uint16_t n = 0;
  for (uint16_t i = 0; i < count && n < kMostFigures; ++i) {
    if (speeds[i] != 0) out[n++] = speeds[i];
  }
  return n;
}

// How many figures at each end make its mean: an eighth, two at least.
uint16_t EndLength(uint16_t n) { return n / 8 > 2 ? n / 8 : 2; }

uint64_t Sum(const uint32_t* f, uint16_t from, uint16_t count) {
  uint64_t s = 0;
  for (uint16_t i = from; i < from + count; ++i) s += f[i];
  return s;
}

uint32_t Ratio(const uint32_t* f, uint16_t n) {
  if (n < 2) return 0;
  // With two or three figures the end groups would overlap, so last is set against first; f[0] is
  // never zero because Figures drops zeros.
  if (n < 4) return static_cast<uint32_t>(DivideRounded(uint64_t{f[n - 1]} * 100, f[0]));
  uint16_t k = EndLength(n);
  // Both sums cover k figures, so their ratio is that of the means; k is 2 up to n = 23 and 3 from
  // 24.
  return static_cast<uint32_t>(DivideRounded(Sum(f, static_cast<uint16_t>(n - k), k) * 100, Sum(f, 0, k)));
}

}  // namespace

uint32_t OuterToInnerHundredths(const uint32_t* speeds, uint16_t count) {
  uint32_t f[kMostFigures];
  return Ratio(f, Figures(speeds, count, f));
}

// kUnclear counts as a verdict: there was enough data, but it fits no pattern.
bool IsVerdict(Rotation rotation) { return rotation != Rotation::kTooFew && rotation != Rotation::kPartial; }

Rotation InferRotation(const uint32_t* speeds, uint16_t count) {
  uint32_t f[kMostFigures];
  uint16_t n = Figures(speeds, count, f);
  if (n < 4) return Rotation::kTooFew;
  // Both ends of the disc must have been measured for the curve to say how it spins.
  uint16_t end = count / 8 > 1 ? count / 8 : 1;
  bool inner = false;
  bool outer = false;
  // One measured zone within each end is enough; with 40 zones, each end is 5 long.
  for (uint16_t i = 0; i < end; ++i) {
    inner = inner || speeds[i] != 0;
    outer = outer || speeds[count - 1 - i] != 0;
  }
  if (!inner || !outer) return Rotation::kPartial;
  uint32_t ratio = Ratio(f, n);
  if (ratio < 85) return Rotation::kUnclear;
  if (ratio <= 115) return Rotation::kClv;
  // n is at least 4 here, so the tail never reaches before f[0].
  uint16_t tail = n / 4 > 4 ? n / 4 : 4;
  uint32_t low = f[n - tail];
  uint32_t high = f[n - tail];
  for (uint16_t i = static_cast<uint16_t>(n - tail); i < n; ++i) {
    if (f[i] < low) low = f[i];
    if (f[i] > high) high = f[i];
  }
  // Flat means a spread within 5% of the fastest: 95 to 100 passes, 94 to 100 does not.
  bool flat_tail = uint64_t{high - low} * 100 <= uint64_t{high} * 5;
  return flat_tail ? Rotation::kPcav : Rotation::kCav;
}

const char* RotationName(Rotation rotation) {
  switch (rotation) {
    case Rotation::kClv: return "CLV";
    case Rotation::kCav: return "CAV";
    case Rotation::kPcav: return "P-CAV";
    case Rotation::kTooFew: return "too few zones";
    case Rotation::kPartial: return "too little of the disc";
    case Rotation::kUnclear: break;
  }
  return "unclear";
}

void SparkLevels(const uint32_t* speeds, uint16_t count, uint8_t* levels) {
  uint32_t fastest = 0;
  for (uint16_t i = 0; i < count; ++i) {
    if (speeds[i] > fastest) fastest = speeds[i];
  }
  for (uint16_t i = 0; i < count; ++i) {
    if (speeds[i] == 0) {
      levels[i] = kNoLevel;
      continue;
    }
    // fastest is non-zero here, since a zero speed has already been skipped.
    uint64_t eighths = DivideRounded(uint64_t{speeds[i]} * kSparkLevels, fastest);
    // Without this, a very slow zone would wrap around to 255 in the subtraction below.
    if (eighths == 0) eighths = 1;
    levels[i] = static_cast<uint8_t>(eighths - 1);
  }
}

}  // namespace korvo::drive
