#include "base/utf8.h"

namespace korvo {

namespace {

bool Continuation(uint8_t c) { return (c & 0xC0) == 0x80; }

// Lengths of a UTF-8 sequence by its first byte: 0 for a byte that cannot start one.
uint8_t LeadLength(uint8_t c) {
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

}  // namespace

uint32_t Utf8SequenceLength(const uint8_t* s, uint32_t left) {
  uint8_t c = s[0];
  if (c < 0x80) return 1;
  uint32_t n = 0;
  uint8_t low = 0x80;
  uint8_t high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (left < n || s[1] < low || s[1] > high) return 0;
  for (uint32_t i = 2; i < n; ++i) {
    if (!Continuation(s[i])) return 0;
  }
  return n;
}

void PutWellFormed(Sink& out, const char* s, uint32_t count) {
  PutUtf8(out, s, count, "\xEF\xBF\xBD", 3, [](Sink& o, uint8_t c) { o.Put(reinterpret_cast<const char*>(&c), 1); });
}

Text Printable(const Text& t) {
  Text shown;
  for (uint16_t i = 0; i < t.Length(); ++i) {
    uint8_t c = t[i];
    uint8_t n = LeadLength(c);
    bool c1 = c == 0xC2 && i + 1 < t.Length() && t[i + 1] >= 0x80 && t[i + 1] <= 0x9F;
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c1) {
      shown.AppendChar('?');
      if (c1) ++i;
      continue;
    }
    // A whole sequence passes at once, so that its continuation bytes are not taken for C1.
    uint16_t whole = 1;
    while (n > 1 && whole < n && i + whole < t.Length() && (t[i + whole] & 0xC0) == 0x80) ++whole;
    if (whole != n) whole = 1;
    for (uint16_t k = 0; k < whole; ++k) shown.AppendChar(t[i + k]);
    i = static_cast<uint16_t>(i + whole - 1);
  }
  return shown;
}

}  // namespace korvo
