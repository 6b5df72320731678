/*
 * Charges each block's computed cost to the budget and refunds it on release, so Release must get
 * the size given to Obtain.
 */
#include "platform/linux/memory.h"

#include <cstdlib>

namespace korvo::linux_pc {

void* LinuxMemory::Obtain(uint16_t size) {
  uint32_t cost = Cost(size);
  if (size == 0 || cost > free_) return nullptr;
  void* block = std::malloc(size);
  if (block != nullptr) free_ -= cost;
  return block;
}

void LinuxMemory::Release(void* block, uint16_t size) {
  if (block == nullptr) return;
  free_ += Cost(size);
  std::free(block);
}

}  // namespace korvo::linux_pc
