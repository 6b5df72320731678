// UTF-8 as the programs write it: what counts as one well-formed character.
#pragma once

#include <stdint.h>

#include "base/text.h"

namespace korvo::drive {

// The length of the well-formed UTF-8 sequence at s (1 for an ASCII byte), or 0: overlong
// forms, surrogates, code points past U+10FFFF and a sequence cut short are not well-formed.
uint32_t Utf8SequenceLength(const uint8_t* s, uint32_t left);

// A name from the command line, the kernel, a drive or a saved file as a line may show it: a
// control byte would drive the terminal (a newline would start a line of its own). C0 and DEL,
// and the C1 controls as raw bytes or encoded in UTF-8, show as '?'; every other byte stays.
Text Printable(const Text& t);

}  // namespace korvo::drive
