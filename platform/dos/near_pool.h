// Blocks of the data segment's free top, for memory the run reads and writes through near
// pointers. A chain of blocks, each after a header with its size and whether it is free.
#pragma once

#include <stdint.h>

namespace korvo::dos {

class NearPool {
 public:
  // The pool is the bytes [start, start + size); start must be 2-byte aligned.
  void Place(uint8_t* start, uint16_t size);

  // A block of size bytes, or null. Sizes are rounded up to even numbers.
  void* Obtain(uint16_t size);
  // Gives back a block that Obtain gave; null and foreign pointers are ignored.
  void Release(void* block);
  // The largest size that Obtain could give now.
  uint16_t LargestFree();

 private:
  // A header: the payload size in bytes, with bit 0 set when the block is in use.
  using Header = uint16_t;
  static constexpr uint16_t kInUse = 1;
  static constexpr uint16_t kHeader = sizeof(Header);

  Header& At(uint16_t offset) { return *reinterpret_cast<Header*>(start_ + offset); }
  // Joins free neighbours from offset on.
  void Merge(uint16_t offset);

  uint8_t* start_ = nullptr;
  uint16_t size_ = 0;
};

}  // namespace korvo::dos
