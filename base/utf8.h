// UTF-8 as the programs write it: what counts as one well-formed character, and texts from
// outside made fit to show.
#pragma once

#include <stdint.h>

#include "base/sink.h"
#include "base/text.h"

namespace korvo {

// The length of the well-formed UTF-8 sequence at s (1 for an ASCII byte), or 0: overlong
// forms, surrogates, code points past U+10FFFF and a sequence cut short are not well-formed.
uint32_t Utf8SequenceLength(const uint8_t* s, uint32_t left);

// Puts count bytes of s in a format's own quoting: every well-formed sequence of two bytes or
// more as it is, every byte of a malformed one as the replacement character (in the format's
// spelling), every ASCII byte through ascii(out, c), which quotes what the format asks.
template <typename Ascii>
void PutUtf8(Sink& out, const char* s, uint32_t count, const char* replacement, uint32_t replacement_length,
             Ascii ascii) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(s);
  uint32_t i = 0;
  while (i < count) {
    if (p[i] < 0x80) {
      ascii(out, p[i]);
      ++i;
      continue;
    }
    uint32_t n = Utf8SequenceLength(p + i, count - i);
    if (n == 0) {
      out.Put(replacement, replacement_length);
      ++i;
    } else {
      out.Put(s + i, n);
      i += n;
    }
  }
}

// Puts count bytes of s with every byte of a malformed sequence as U+FFFD, as a system whose
// screen takes UTF-8 shows them.
void PutWellFormed(Sink& out, const char* s, uint32_t count);

// A name from the command line, the kernel, a drive or a saved file as a line may show it: a
// control byte would drive the terminal (a newline would start a line of its own). C0 and DEL,
// and the C1 controls as raw bytes or encoded in UTF-8, show as '?'; every other byte stays.
Text Printable(const Text& t);

}  // namespace korvo
