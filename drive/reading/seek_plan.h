// Where the access-time reads go: each one single sector, far enough from the one before that
// the drive's own cache cannot hold it.
#pragma once

#include <stdint.h>

#include "drive/record/figures.h"

namespace korvo::drive {

constexpr uint8_t kMaxSeeks = kRandomSeeks;

struct SeekPlan {
  uint32_t Lead = 0;  // read first, untimed, so that the first move starts from a known place
  uint8_t Count = 0;
  uint32_t Targets[kMaxSeeks] = {};
};

// Sectors apart that no read-ahead reaches: twice the drive's buffer, at least 4 MiB. 0 for a
// disc shorter than four of them, where moves that far do not fit and nearer ones could be
// answered from the drive's cache: no access time is measured there.
uint32_t CacheSafeDistance(uint32_t capacity, uint32_t buffer_kib);

// kRandomSeeks sectors over the whole disc, the same for the same start value and disc; each
// at least distance sectors from the one before it.
SeekPlan RandomSeeks(uint32_t capacity, uint32_t distance, uint32_t start_value);
// Back and forth over a third of the disc, each visit distance further on than the last visit
// to that side (less on a disc under 40 distances, within a quarter of it), so that no sector
// is read twice.
SeekPlan ThirdStrokeSeeks(uint32_t capacity, uint32_t distance);
// Between the disc's two ends, each visit distance further in than the last visit to that end
// (less on a small disc, as above).
SeekPlan FullStrokeSeeks(uint32_t capacity, uint32_t distance);

// The generator behind RandomSeeks: xorshift32, the same numbers on every platform.
class SeekGenerator {
 public:
  explicit SeekGenerator(uint32_t start_value);
  uint32_t Next();
  // A whole number from 0 to n - 1; 0 when n is 0.
  uint32_t Below(uint32_t n);

 private:
  uint32_t state_;
};

}  // namespace korvo::drive
