#include "platform/linux/memory.h"

#include <cstdlib>

namespace korvo::linux_pc {

void* LinuxMemory::Obtain(uint16_t size) {
  if (size == 0 || size > free_) return nullptr;
  void* block = std::malloc(size);
  if (block != nullptr) free_ -= size;
  return block;
}

void LinuxMemory::Release(void* block, uint16_t size) {
  if (block == nullptr) return;
  std::free(block);
  free_ += size;
}

}  // namespace korvo::linux_pc
