/*
 * A first-fit allocator whose headers form a chain from offset 0 to size_, each payload size
 * leading to the next header. Release joins a block only with free ones after it; Obtain and
 * LargestFree join the rest as they walk. Until Place has run, size_ is 0 and nothing is given.
 */
#include "platform/dos/near_pool.h"

namespace korvo::dos {

void NearPool::Place(uint8_t* start, uint16_t size) {
  start_ = start;
  size_ = static_cast<uint16_t>(size & ~1u);
  if (size_ < kHeader + 2) {
    size_ = 0;
    return;
  }
  At(0) = static_cast<Header>(size_ - kHeader);
}

void NearPool::Merge(uint16_t offset) {
  Header& h = At(offset);
  if ((h & kInUse) != 0) return;
  for (;;) {
    // The in-use bit is clear here, so h is the plain payload size; 32 bits keep the sum from
    // wrapping.
    uint32_t next = static_cast<uint32_t>(offset) + kHeader + h;
    if (next >= size_ || (At(static_cast<uint16_t>(next)) & kInUse) != 0) return;
    h = static_cast<Header>(h + kHeader + At(static_cast<uint16_t>(next)));
  }
}

void* NearPool::Obtain(uint16_t size) {
  // Without the upper limit, 0xFFFF would round up to 0x10000 and wrap to 0.
  if (size == 0 || size_ == 0 || size > 0xFFFC) return nullptr;
  uint16_t need = static_cast<uint16_t>((size + 1) & ~1u);
  for (uint32_t offset = 0; offset < size_;) {
    Merge(static_cast<uint16_t>(offset));
    Header& h = At(static_cast<uint16_t>(offset));
    uint16_t payload = static_cast<uint16_t>(h & ~kInUse);
    if ((h & kInUse) == 0 && payload >= need) {
      // Split when the rest can hold a header and a little more.
      if (payload >= need + kHeader + 2) {
        At(static_cast<uint16_t>(offset + kHeader + need)) =
            static_cast<Header>(payload - need - kHeader);
        payload = need;
      }
      h = static_cast<Header>(payload | kInUse);
      return start_ + offset + kHeader;
    }
    offset += kHeader + payload;
  }
  return nullptr;
}

void NearPool::Release(void* block) {
  auto* p = static_cast<uint8_t*>(block);
  if (p == nullptr || p < start_ + kHeader || p >= start_ + size_) return;
  // Only a block that the chain knows.
  for (uint32_t offset = 0; offset < size_;) {
    Header& h = At(static_cast<uint16_t>(offset));
    // Only an exact match counts, so a pointer into a payload or to a header already merged away
    // changes nothing.
    if (start_ + offset + kHeader == p) {
      h = static_cast<Header>(h & ~kInUse);
      Merge(static_cast<uint16_t>(offset));
      return;
    }
    offset += kHeader + (h & ~kInUse);
  }
}

uint16_t NearPool::LargestFree() {
  uint16_t largest = 0;
  for (uint32_t offset = 0; offset < size_;) {
    Merge(static_cast<uint16_t>(offset));
    Header h = At(static_cast<uint16_t>(offset));
    uint16_t payload = static_cast<uint16_t>(h & ~kInUse);
    if ((h & kInUse) == 0 && payload > largest) largest = payload;
    offset += kHeader + payload;
  }
  return largest;
}

}  // namespace korvo::dos
