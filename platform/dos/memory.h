// DOS: near memory for the run from the top of the data segment, and read blocks of up to
// 65535 bytes as DOS memory blocks of their own (AH=48h/49h).
#pragma once

#include <stdint.h>

#include "platform/dos/machine.h"
#include "platform/dos/near_pool.h"

namespace korvo::dos {

struct FarAddress {
  uint16_t Segment;
  uint16_t Offset;
};

// A far block is handed out as a pointer whose high half is its segment and whose low half is
// its offset, the usual far pointer; a near pointer's high half is 0.
inline FarAddress AddressOf(const void* block) {
  uint32_t p = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block));
  if ((p >> 16) == 0) return {DataSegment(), static_cast<uint16_t>(p)};
  return {static_cast<uint16_t>(p >> 16), static_cast<uint16_t>(p & 0xFFFF)};
}

class DosMemory {
 public:
  // The pool is the data segment from the end of the stack to its 64 KiB end.
  void Start();

  uint32_t LargestFreeBlock();
  void* Obtain(uint16_t size);
  void Release(void* block, uint16_t size);
  void* ObtainReadBlock(uint16_t size);
  void ReleaseReadBlock(void* block, uint16_t size);

 private:
  NearPool pool_;
};

}  // namespace korvo::dos
