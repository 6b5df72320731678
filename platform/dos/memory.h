// DOS: near memory for the run from the top of the data segment, and read blocks of up to
// 65535 bytes as DOS memory blocks of their own (AH=48h/49h).
#pragma once

#include <stdint.h>

#include "platform/dos/near_pool.h"

namespace korvo::dos {

struct FarAddress {
  uint16_t Segment;
  uint16_t Offset;
};

// A far block is handed out as a pointer whose high half is its segment and whose low half is
// its offset, the usual far pointer; a near pointer's high half is 0.
FarAddress AddressOf(const void* block);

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
