// What the speed across the disc says about how the drive spins, and the curve as a sparkline.
#pragma once

#include <stdint.h>

namespace korvo::drive {

enum class Rotation : uint8_t {
  kUnclear,  // too few figures, or a curve that falls
  kClv,      // the same speed everywhere: constant linear velocity
  kCav,      // rising to the last zone: constant angular velocity
  kPcav,     // rising, then flat over the outer zones: CAV up to a speed cap
};

// Decides from the zones' speeds (any unit; 0 means the zone has no figure), inner first.
// Inner and outer are the means of the first and last two figures: within 15 % of each other
// is CLV; outer higher with the last four figures within 5 % of one another is P-CAV, and still
// rising there is CAV. Fewer than four figures, or an outer part slower by more than 15 %, is
// kUnclear.
Rotation InferRotation(const uint32_t* speeds, uint8_t count);

// "CLV", "CAV", "P-CAV" or "unclear".
const char* RotationName(Rotation rotation);

// The outer speed against the inner in hundredths (2.4 times = 240); 0 without figures.
uint32_t OuterToInnerHundredths(const uint32_t* speeds, uint8_t count);

constexpr uint8_t kSparkLevels = 8;
constexpr uint8_t kNoLevel = 0xFF;

// Each speed as a bar height 0 to 7 against the fastest (a bar of v is v * 8 / fastest
// eighths high, rounded, at least one eighth); kNoLevel for a zone without a figure.
void SparkLevels(const uint32_t* speeds, uint8_t count, uint8_t* levels);

}  // namespace korvo::drive
