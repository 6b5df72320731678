// Linux: the memory service, bounded by a fixed budget so that a huge medium degrades the walk
// instead of exhausting the machine.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace korvo::linux_pc {

class LinuxMemory {
 public:
  // The folder queue of a walk lives in this; a folder's listing is read as the walk goes and
  // needs none of it.
  static constexpr uint32_t kBudget = 4u << 20;

  explicit LinuxMemory(uint32_t budget = kBudget) : free_(budget) {}

  uint32_t LargestFreeBlock() const { return free_; }
  void* Obtain(uint16_t size);
  void Release(void* block, uint16_t size);

  // What a block of size bytes takes from the heap as glibc's malloc lays it out: the bytes
  // and one header word, rounded up to 16, and 32 at least. Known from the size alone, so that
  // neither call asks the allocator about the block.
  static constexpr uint32_t Cost(uint16_t size) {
    uint32_t chunk = (static_cast<uint32_t>(size) + sizeof(size_t) + 15) & ~15u;
    return chunk < 32 ? 32 : chunk;
  }

 private:
  uint32_t free_;
};

}  // namespace korvo::linux_pc
