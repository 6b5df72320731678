#include "platform/linux/memory.h"

#include <malloc.h>

#include <cstdlib>

namespace korvo::linux_pc {

namespace {

// What a block really takes from the heap: its usable size and the allocator's header, so that
// the budget bounds the memory used, not only the memory asked for.
uint32_t Cost(void* block) { return static_cast<uint32_t>(malloc_usable_size(block) + sizeof(size_t)); }

}  // namespace

void* LinuxMemory::Obtain(uint16_t size) {
  if (size == 0 || size > free_) return nullptr;
  void* block = std::malloc(size);
  if (block == nullptr) return nullptr;
  uint32_t cost = Cost(block);
  if (cost > free_) {
    std::free(block);
    return nullptr;
  }
  free_ -= cost;
  return block;
}

void LinuxMemory::Release(void* block, uint16_t) {
  if (block == nullptr) return;
  free_ += Cost(block);
  std::free(block);
}

}  // namespace korvo::linux_pc
