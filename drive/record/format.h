// Figures of the drive test as text.
#pragma once

#include <stdint.h>

#include "base/text.h"

namespace korvo::drive {

// value / 10^decimals with exactly that many decimals: (1234, 2) gives "12.34".
void AppendFixed(Text& text, uint64_t value, uint8_t decimals);
// Microseconds as milliseconds with two decimals, rounded: 12345 gives "12.35 ms".
void AppendMilliseconds(Text& text, uint64_t microseconds);
// A multiple of 1x in hundredths with one decimal and the sign: 3749 gives "37.5x".
void AppendTimes(Text& text, uint32_t hundredths);
// Sectors of 2048 bytes as MiB with one decimal: "512.0 MiB".
void AppendMebibytes(Text& text, uint64_t sectors);
// Whole seconds as a clock's M:SS, or H:MM:SS from an hour: 65 gives "1:05".
void AppendDuration(Text& text, uint64_t seconds);
// Microseconds as seconds with one decimal: 94812345 gives "94.8 s".
void AppendSeconds(Text& text, uint64_t microseconds);

}  // namespace korvo::drive
