/*
 * Recognises one UTF-8 character by letting its first byte fix both the length and the range
 * allowed for the second byte; later bytes need only be continuation bytes.
 */
#include "drive/utf8.h"

namespace korvo::drive {

namespace {

bool Continuation(uint8_t c) { return (c & 0xC0) == 0x80; }

}  // namespace

uint32_t Utf8SequenceLength(const uint8_t* s, uint32_t left) {
  // left must be at least 1, as this byte is read before left is looked at.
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

}  // namespace korvo::drive
