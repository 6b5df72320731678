// Text: at most 255 single-byte characters; whatever would make it longer is cut at 255.
#pragma once

#include <stdint.h>

namespace korvo {

class Text {
 public:
  static constexpr uint16_t kMax = 255;

  Text() = default;
  Text(const char* s) { Append(s); }  // NOLINT: texts are written as literals everywhere

  uint16_t Length() const { return length_; }
  bool Empty() const { return length_ == 0; }
  const char* Data() const { return bytes_; }
  // Always zero-terminated, for platform calls that want a C string.
  const char* CStr() const { return bytes_; }
  uint8_t operator[](uint16_t i) const { return static_cast<uint8_t>(bytes_[i]); }

  Text& Append(const char* s);
  Text& Append(const char* s, uint16_t n);
  Text& Append(const Text& t) { return Append(t.bytes_, t.length_); }
  Text& AppendChar(uint8_t c);
  Text& AppendNumber(uint32_t n);
  Text& AppendSigned(int64_t n);
  // Decimal with one "0" in front below 10.
  Text& AppendTwoDigits(uint16_t n);
  void Clear();
  // Keeps the first n characters.
  void Cut(uint16_t n);

  bool operator==(const Text& o) const;
  // Equal but for the case of the letters A to Z, as DOS compares names.
  bool SameIgnoringCase(const Text& o) const;
  bool operator==(const char* s) const { return *this == Text(s); }

 private:
  uint16_t length_ = 0;
  char bytes_[kMax + 1] = {};
};

}  // namespace korvo
