/*
 * Judges how a drive spins from its zone speeds, and scales those speeds to bar heights. Figures
 * first drops the zones without a speed, so the ratio and the verdict rest on measured zones,
 * while SparkLevels keeps one level for each zone given.
 */
#include "drive/curve.h"

#include "drive/rounding.h"

namespace korvo::drive {

namespace {

constexpr uint8_t kMaxZones = 64;

// The non-zero speeds, in order.
uint8_t Figures(const uint32_t* speeds, uint8_t count, uint32_t* out) {
  uint8_t n = 0;
  for (uint8_t i = 0; i < count && n < kMaxZones; ++i) {
    if (speeds[i] != 0) out[n++] = speeds[i];
  }
  return n;
}

}  // namespace

uint32_t OuterToInnerHundredths(const uint32_t* speeds, uint8_t count) {
  uint32_t f[kMaxZones];
  uint8_t n = Figures(speeds, count, f);
  if (n < 2) return 0;
  // Sums do for means, as both sides have two terms; below four figures one speed is doubled. For
  // 10, 12, 22, 24 that is 46 * 100 / 22, or 209.
  uint64_t inner = n >= 4 ? uint64_t{f[0]} + f[1] : uint64_t{f[0]} * 2;
  uint64_t outer = n >= 4 ? uint64_t{f[n - 2]} + f[n - 1] : uint64_t{f[n - 1]} * 2;
  return static_cast<uint32_t>(DivideRounded(outer * 100, inner));
}

Rotation InferRotation(const uint32_t* speeds, uint8_t count) {
  uint32_t f[kMaxZones];
  uint8_t n = Figures(speeds, count, f);
  if (n < 4) return Rotation::kUnclear;
  uint32_t ratio = OuterToInnerHundredths(speeds, count);
  if (ratio < 85) return Rotation::kUnclear;
  if (ratio <= 115) return Rotation::kClv;
  uint32_t low = f[n - 4];
  uint32_t high = f[n - 4];
  for (uint8_t i = n - 4; i < n; ++i) {
    if (f[i] < low) low = f[i];
    if (f[i] > high) high = f[i];
  }
  // Speeds from 96 to 100 are flat: 4 * 100 is at most 100 * 5.
  bool flat_tail = uint64_t{high - low} * 100 <= uint64_t{high} * 5;
  return flat_tail ? Rotation::kPcav : Rotation::kCav;
}

const char* RotationName(Rotation rotation) {
  switch (rotation) {
    case Rotation::kClv: return "CLV";
    case Rotation::kCav: return "CAV";
    case Rotation::kPcav: return "P-CAV";
    case Rotation::kUnclear: break;
  }
  return "unclear";
}

void SparkLevels(const uint32_t* speeds, uint8_t count, uint8_t* levels) {
  uint32_t fastest = 0;
  for (uint8_t i = 0; i < count; ++i) {
    if (speeds[i] > fastest) fastest = speeds[i];
  }
  for (uint8_t i = 0; i < count; ++i) {
    if (speeds[i] == 0) {
      levels[i] = kNoLevel;
      continue;
    }
    uint64_t eighths = DivideRounded(uint64_t{speeds[i]} * kSparkLevels, fastest);
    // A speed of 1 against 100 rounds to no eighths, and subtracting 1 below would then wrap to
    // 255, which is kNoLevel.
    if (eighths == 0) eighths = 1;
    levels[i] = static_cast<uint8_t>(eighths - 1);
  }
}

}  // namespace korvo::drive
