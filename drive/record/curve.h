// What the speed across the disc says about how the drive spins, and the curve as a sparkline.
#pragma once

#include <stdint.h>

namespace korvo::drive {

enum class Rotation : uint8_t {
  kTooFew,   // fewer than four figures: no curve to read
  kUnclear,  // a curve that falls, or too uneven to read
  kClv,      // the same speed everywhere: constant linear velocity
  kCav,      // rising to the last zone: constant angular velocity
  kPcav,     // rising, then flat over the outer zones: CAV up to a speed cap
  kPartial,  // no figure in the first eighth of the spans or none in the last: only part of
             // the disc was measured, whose inner and outer ends are not known
};

// Whether the rotation is a verdict on the drive (CLV, CAV, P-CAV, unclear), not a reason
// why there is none.
bool IsVerdict(Rotation rotation);

// At most this many speeds are read.
constexpr uint16_t kMostFigures = 256;

// Decides from the speeds along the disc (zones or samples, spread evenly over it; any unit;
// 0 means no figure), inner first. Fewer than four figures is kTooFew; without a figure among
// the first eighth of the spans (one at least) and one among the last, kPartial. Else inner and
// outer are the means of the first and last eighth of the figures (two at least): within 15 %
// of each other is CLV; outer higher with the last quarter of the figures (four at least)
// within 5 % of one another is P-CAV, and still rising there is CAV; an outer part slower by
// more than 15 % is kUnclear.
Rotation InferRotation(const uint32_t* speeds, uint16_t count);

// "CLV", "CAV", "P-CAV", "unclear", "too few zones" or "too little of the disc".
const char* RotationName(Rotation rotation);

// The outer speed against the inner in hundredths (2.4 times = 240); 0 without two figures.
uint32_t OuterToInnerHundredths(const uint32_t* speeds, uint16_t count);

constexpr uint8_t kSparkLevels = 8;
constexpr uint8_t kNoLevel = 0xFF;

// Each speed as a bar height 0 to 7 against the fastest (a bar of v is v * 8 / fastest
// eighths high, rounded, at least one eighth); kNoLevel for a zone without a figure.
void SparkLevels(const uint32_t* speeds, uint16_t count, uint8_t* levels);

}  // namespace korvo::drive
