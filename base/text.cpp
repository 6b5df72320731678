/*
 * Builds and compares short strings in a fixed buffer, without allocating. The number writers pass
 * their characters one at a time through AppendChar, so the length limit is applied there and in
 * the two Append loops. Each change leaves a zero at bytes_[length_], and the appending methods
 * return the object so that calls can be chained.
 */
#include "base/text.h"

namespace korvo {

Text& Text::Append(const char* s) {
  while (*s != '\0' && length_ < kMax) bytes_[length_++] = *s++;
  bytes_[length_] = '\0';
  return *this;
}

Text& Text::Append(const char* s, uint16_t n) {
  for (uint16_t i = 0; i < n && length_ < kMax; ++i) bytes_[length_++] = s[i];
  bytes_[length_] = '\0';
  return *this;
}

Text& Text::AppendChar(uint8_t c) {
  if (length_ < kMax) bytes_[length_++] = static_cast<char>(c);
  bytes_[length_] = '\0';
  return *this;
}

Text& Text::AppendNumber(uint32_t n) {
  // The largest value, 4294967295, has ten digits. They come out lowest first, so 123 is stored as
  // 3, 2, 1 and then written backwards.
  char digits[10];
  uint16_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0) AppendChar(static_cast<uint8_t>(digits[--count]));
  return *this;
}

Text& Text::AppendSigned(int64_t n) {
  // Digits by subtracting powers of ten: no 64-bit division, which a 16-bit target lacks.
  static constexpr uint64_t kPowers[] = {
      10000000000000000000ull, 1000000000000000000ull, 100000000000000000ull,
      10000000000000000ull, 1000000000000000ull, 100000000000000ull, 10000000000000ull,
      1000000000000ull, 100000000000ull, 10000000000ull, 1000000000ull, 100000000ull,
      10000000ull, 1000000ull, 100000ull, 10000ull, 1000ull, 100ull, 10ull, 1ull};
  // Negating as unsigned keeps INT64_MIN right: its magnitude, 9223372036854775808, does not fit
  // in int64_t.
  uint64_t v = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  if (n < 0) AppendChar('-');
  bool started = false;
  for (uint64_t power : kPowers) {
    uint8_t digit = 0;
    while (v >= power) {
      v -= power;
      ++digit;
    }
    // Leading zeros are skipped, but 105 keeps its middle one because started is set, and 0 still
    // prints at power 1.
    if (digit != 0 || started || power == 1) {
      AppendChar(static_cast<uint8_t>('0' + digit));
      started = true;
    }
  }
  return *this;
}

Text& Text::AppendTwoDigits(uint16_t n) {
  if (n < 10) AppendChar('0');
  return AppendNumber(n);
}

void Text::Clear() {
  length_ = 0;
  bytes_[0] = '\0';
}

void Text::Cut(uint16_t n) {
  if (n < length_) {
    length_ = n;
    bytes_[n] = '\0';
  }
}

bool Text::operator==(const Text& o) const {
  if (length_ != o.length_) return false;
  for (uint16_t i = 0; i < length_; ++i)
    if (bytes_[i] != o.bytes_[i]) return false;
  return true;
}

bool Text::SameIgnoringCase(const Text& o) const {
  // Bytes outside a to z must match exactly.
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  if (length_ != o.length_) return false;
  for (uint16_t i = 0; i < length_; ++i) {
    if (upper(bytes_[i]) != upper(o.bytes_[i])) return false;
  }
  return true;
}

}  // namespace korvo
