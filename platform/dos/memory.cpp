/*
 * Serves near memory from a NearPool and read blocks from DOS, with the pool as fallback. A read
 * block's pointer itself records which of the two gave it. Start must run before the pool can give
 * anything.
 */
#include "platform/dos/memory.h"

#include "platform/dos/machine.h"

extern "C" uint8_t __pool_start[];

namespace korvo::dos {

void DosMemory::Start() {
  uint16_t start = Near(__pool_start);
  pool_.Place(__pool_start, static_cast<uint16_t>(0xFFFF - start));
}

uint32_t DosMemory::LargestFreeBlock() { return pool_.LargestFree(); }

void* DosMemory::Obtain(uint16_t size) { return pool_.Obtain(size); }

void DosMemory::Release(void* block, uint16_t) { pool_.Release(block); }

void* DosMemory::ObtainReadBlock(uint16_t size) {
  if (size == 0) return nullptr;
  // The random read's every iteration: 48h and 49h go without a register record.
  uint16_t ax = 0x4800;
  uint16_t dx = 0;
  // Rounds up to 16-byte paragraphs: 1 byte asks for 1, 65535 bytes for 4096.
  if (DosShortCall(ax, static_cast<uint16_t>((static_cast<uint32_t>(size) + 15) >> 4), 0, dx) != 0)
    return pool_.Obtain(size);  // DOS has none left
  return reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(ax) << 16));
}

void DosMemory::ReleaseReadBlock(void* block, uint16_t) {
  uint32_t p = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block));
  if (p == 0) return;
  // No segment in the high half means that the block came from the pool fallback.
  if ((p >> 16) == 0) {
    pool_.Release(block);
    return;
  }
  uint16_t ax = 0x4900;
  DosShortCallEs(ax, static_cast<uint16_t>(p >> 16));
}

}  // namespace korvo::dos
