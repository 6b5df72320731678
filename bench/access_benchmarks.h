// The position rule shared by random access and transfer.
#pragma once

#include <stdint.h>

namespace korvo {

// size x (hundredths / 100) in floating point, rounded to the nearest byte, halves to even.
int64_t DrawnPosition(int64_t size, uint16_t hundredths);

}  // namespace korvo
