#include "platform/dos/long_division.h"

namespace korvo::dos {

uint64_t DivideUnsigned(uint64_t n, uint64_t d, uint64_t& remainder) {
  if (d == 0) {
    remainder = n;
    return ~uint64_t{0};
  }
  // Divisors and dividends that fit in 32 bits divide in one instruction.
  if ((n >> 32) == 0 && (d >> 32) == 0) {
    uint32_t n32 = static_cast<uint32_t>(n);
    uint32_t d32 = static_cast<uint32_t>(d);
    remainder = n32 % d32;
    return n32 / d32;
  }
  uint64_t quotient = 0;
  uint64_t rest = 0;
  for (int bit = 63; bit >= 0; --bit) {
    rest = (rest << 1) | ((n >> bit) & 1);
    if (rest >= d) {
      rest -= d;
      quotient |= uint64_t{1} << bit;
    }
  }
  remainder = rest;
  return quotient;
}

int64_t DivideSigned(int64_t n, int64_t d, int64_t& remainder) {
  // Magnitudes in unsigned arithmetic, so that the most negative value has one too.
  uint64_t un = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  uint64_t ud = d < 0 ? 0 - static_cast<uint64_t>(d) : static_cast<uint64_t>(d);
  uint64_t urem = 0;
  uint64_t uquot = DivideUnsigned(un, ud, urem);
  if ((n < 0) != (d < 0)) uquot = 0 - uquot;
  if (n < 0) urem = 0 - urem;
  remainder = static_cast<int64_t>(urem);
  return static_cast<int64_t>(uquot);
}

}  // namespace korvo::dos
