/*
 * Hands out consecutive zeroed pieces of one fixed block and maps segment:offset pairs back to its
 * bytes, comparing linear addresses (segment * 16 + offset) so that different pairs for one
 * address agree.
 */
#include "platform/regs.h"

namespace korvo {

FarBlock LowMemory::Reserve(uint16_t size) {
  FarBlock block;
  if (size > kSize - used_) return block;
  uint32_t linear = (static_cast<uint32_t>(segment_) << 4) + offset_ + used_;
  // Linear 12356h becomes 1235:0006.
  block.Segment = static_cast<uint16_t>(linear >> 4);
  block.Offset = static_cast<uint16_t>(linear & 15);
  block.Bytes = bytes_ + used_;
  block.Size = size;
  for (uint16_t i = 0; i < size; ++i) block.Bytes[i] = 0;
  used_ = static_cast<uint16_t>(used_ + size);
  return block;
}

uint8_t* LowMemory::Resolve(uint16_t segment, uint16_t offset, uint16_t len) {
  uint32_t base = (static_cast<uint32_t>(segment_) << 4) + offset_;
  uint32_t linear = (static_cast<uint32_t>(segment) << 4) + offset;
  // The first test keeps the subtractions from wrapping below zero.
  if (linear < base || linear - base > kSize || len > kSize - (linear - base)) return nullptr;
  return bytes_ + (linear - base);
}

}  // namespace korvo
