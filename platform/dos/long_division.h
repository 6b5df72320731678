// 64-bit division for a 32-bit-at-most processor, as the compiler's runtime helpers need it.
#pragma once

#include <stdint.h>

namespace korvo::dos {

// The quotient of n by d, with the remainder in remainder. A divisor of 0 gives all ones and
// leaves n as the remainder rather than trapping.
uint64_t DivideUnsigned(uint64_t n, uint64_t d, uint64_t& remainder);
// Truncates towards zero; the remainder takes the dividend's sign, as C++ asks.
int64_t DivideSigned(int64_t n, int64_t d, int64_t& remainder);

}  // namespace korvo::dos
