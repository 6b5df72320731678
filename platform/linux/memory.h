// Linux: the memory service, bounded by a fixed budget so that a huge medium degrades the walk
// instead of exhausting the machine.
#pragma once

#include <stdint.h>

namespace korvo::linux_pc {

class LinuxMemory {
 public:
  // The folder queue of a walk and the random read's block live in this; a folder's listing
  // is read as the walk goes and needs none of it.
  static constexpr uint32_t kBudget = 4u << 20;

  explicit LinuxMemory(uint32_t budget = kBudget) : free_(budget) {}

  uint32_t LargestFreeBlock() const { return free_; }
  void* Obtain(uint16_t size);
  void Release(void* block, uint16_t size);

 private:
  uint32_t free_;
};

}  // namespace korvo::linux_pc
