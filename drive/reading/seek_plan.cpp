#include "drive/reading/seek_plan.h"

namespace korvo::drive {

namespace {

constexpr uint32_t kFloorSectors = 4 * 1024 * 1024 / 2048;
constexpr uint8_t kTries = 32;

uint32_t Apart(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// How much further each visit to a side goes: distance, or on a small disc less, so that the
// visits of a side keep within its first quarter and every move still crosses half the disc
// (a third for the 1/3 stroke).
uint32_t VisitStep(uint32_t capacity, uint32_t distance) {
  uint32_t most = capacity / (4 * (kStrokeSeeks / 2));
  uint32_t step = distance < most ? distance : most;
  return step == 0 ? 1 : step;
}

}  // namespace

SeekGenerator::SeekGenerator(uint32_t start_value) : state_(start_value ^ 0x9E3779B9u) {
  if (state_ == 0) state_ = 1;
}

uint32_t SeekGenerator::Next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

uint32_t SeekGenerator::Below(uint32_t n) {
  return static_cast<uint32_t>((uint64_t{Next()} * n) >> 32);
}

uint32_t CacheSafeDistance(uint32_t capacity, uint32_t buffer_kib) {
  uint64_t sectors = uint64_t{buffer_kib} * 1024 * 2 / 2048;
  if (sectors < kFloorSectors) sectors = kFloorSectors;
  return sectors * 4 > capacity ? 0 : static_cast<uint32_t>(sectors);
}

SeekPlan RandomSeeks(uint32_t capacity, uint32_t distance, uint32_t start_value) {
  SeekPlan plan;
  if (capacity == 0) return plan;
  SeekGenerator generator(start_value);
  uint32_t last = plan.Lead;
  for (uint8_t i = 0; i < kRandomSeeks; ++i) {
    uint32_t target = generator.Below(capacity);
    for (uint8_t t = 1; t < kTries && Apart(target, last) < distance; ++t) {
      target = generator.Below(capacity);
    }
    // A disc so small that no draw lands far enough: the far side of it.
    if (Apart(target, last) < distance) target = static_cast<uint32_t>((uint64_t{last} + capacity / 2) % capacity);
    plan.Targets[plan.Count++] = target;
    last = target;
  }
  return plan;
}

SeekPlan ThirdStrokeSeeks(uint32_t capacity, uint32_t distance) {
  SeekPlan plan;
  if (capacity == 0) return plan;
  uint32_t third = capacity / 3;
  uint32_t step = VisitStep(capacity, distance);
  for (uint8_t i = 0; i < kStrokeSeeks; ++i) {
    uint32_t visit = (i + 1) / 2;
    plan.Targets[plan.Count++] = visit * step + (i % 2 == 0 ? third : 0);
  }
  return plan;
}

SeekPlan FullStrokeSeeks(uint32_t capacity, uint32_t distance) {
  SeekPlan plan;
  if (capacity == 0) return plan;
  uint32_t step = VisitStep(capacity, distance);
  for (uint8_t i = 0; i < kStrokeSeeks; ++i) {
    uint32_t in = (i + 1) / 2 * step;
    plan.Targets[plan.Count++] = i % 2 == 0 ? capacity - 1 - in : in;
  }
  return plan;
}

}  // namespace korvo::drive
