// What the compiler's freestanding 16-bit code calls on its own: there is no libgcc for it.
#include <stddef.h>
#include <stdint.h>

#include "platform/dos/long_division.h"

using korvo::dos::DivideSigned;
using korvo::dos::DivideUnsigned;

extern "C" {

uint64_t __udivdi3(uint64_t n, uint64_t d) {
  uint64_t r;
  return DivideUnsigned(n, d, r);
}

uint64_t __umoddi3(uint64_t n, uint64_t d) {
  uint64_t r;
  DivideUnsigned(n, d, r);
  return r;
}

uint64_t __udivmoddi4(uint64_t n, uint64_t d, uint64_t* rem) {
  uint64_t r;
  uint64_t q = DivideUnsigned(n, d, r);
  // The remainder goes through a local because a caller may pass null for rem.
  if (rem != nullptr) *rem = r;
  return q;
}

int64_t __divdi3(int64_t n, int64_t d) {
  int64_t r;
  return DivideSigned(n, d, r);
}

int64_t __moddi3(int64_t n, int64_t d) {
  int64_t r;
  DivideSigned(n, d, r);
  return r;
}

int64_t __divmoddi4(int64_t n, int64_t d, int64_t* rem) {
  int64_t r;
  int64_t q = DivideSigned(n, d, r);
  if (rem != nullptr) *rem = r;
  return q;
}

// Copies upward one byte at a time, so ranges that overlap need memmove.
void* memcpy(void* dest, const void* src, size_t n) {
  auto* d = static_cast<uint8_t*>(dest);
  auto* s = static_cast<const uint8_t*>(src);
  while (n-- > 0) *d++ = *s++;
  return dest;
}

void* memmove(void* dest, const void* src, size_t n) {
  auto* d = static_cast<uint8_t*>(dest);
  auto* s = static_cast<const uint8_t*>(src);
  // With dest below src, copying upward reads each byte before it is overwritten; otherwise the
  // copy runs from the end: for n = 3, the indexes are 2, 1, 0.
  if (d < s) {
    while (n-- > 0) *d++ = *s++;
  } else {
    while (n-- > 0) d[n] = s[n];
  }
  return dest;
}

void* memset(void* dest, int value, size_t n) {
  auto* d = static_cast<uint8_t*>(dest);
  while (n-- > 0) *d++ = static_cast<uint8_t>(value);
  return dest;
}

int memcmp(const void* a, const void* b, size_t n) {
  auto* x = static_cast<const uint8_t*>(a);
  auto* y = static_cast<const uint8_t*>(b);
  for (; n > 0; --n, ++x, ++y) {
    // Bytes compare as unsigned, so 0x80 ranks above 0x7F.
    if (*x != *y) return *x < *y ? -1 : 1;
  }
  return 0;
}

// A pure virtual call can only come from a broken object: end the program.
void __cxa_pure_virtual() {
  // DOS function 4Ch ends the program, here with exit code FFh (255).
  asm volatile("movw $0x4cff, %%ax\n\tint $0x21" ::: "ax");
  // Keeps the function from ever returning to the caller.
  for (;;) {
  }
}

}  // extern "C"

// Frees nothing: the storage of a deleted object is not reclaimed.
void operator delete(void*) noexcept {}
void operator delete(void*, size_t) noexcept {}
