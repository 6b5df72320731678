// UTF-8 as the programs write it: what counts as one well-formed character.
#pragma once

#include <stdint.h>

namespace korvo::drive {

// The length of the well-formed UTF-8 sequence at s (1 for an ASCII byte), or 0: overlong
// forms, surrogates, code points past U+10FFFF and a sequence cut short are not well-formed.
uint32_t Utf8SequenceLength(const uint8_t* s, uint32_t left);

}  // namespace korvo::drive
