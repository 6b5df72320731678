// One JSON document written as it goes, with two-blank indentation; no memory beyond the writer.
#pragma once

#include <stdint.h>

#include "base/sink.h"

namespace korvo::drive {

class JsonWriter {
 public:
  static constexpr uint8_t kMaxDepth = 16;

  explicit JsonWriter(Sink& out) : out_(out) {}

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // The name of the next member of the open object.
  void Key(const char* name);

  // Bytes are taken as UTF-8: well-formed sequences pass, a byte that is not part of one
  // becomes U+FFFD, and quotes, backslashes and control characters are escaped.
  void String(const char* s);
  void String(const char* s, uint32_t count);
  void Number(uint64_t n);
  // value / 10^decimals with exactly that many decimals: Fixed(1234, 2) is 12.34.
  void Fixed(uint64_t value, uint8_t decimals);
  void Bool(bool b);
  void Null();
  // A member and its value at once.
  void NumberMember(const char* name, uint64_t n);
  void StringMember(const char* name, const char* s);
  void BoolMember(const char* name, bool b);
  void FixedMember(const char* name, uint64_t value, uint8_t decimals);
  void NullMember(const char* name);
  // The member's number, or null when it is not known.
  void NumberMember(const char* name, bool known, uint64_t n);
  void FixedMember(const char* name, bool known, uint64_t value, uint8_t decimals);

  // Ends the document with a line feed. False when its brackets did not balance or nesting
  // went deeper than kMaxDepth.
  bool Finish();

 private:
  void Open(char bracket);
  void Close(char bracket);
  void BeforeValue();
  void NewLine();

  Sink& out_;
  uint8_t depth_ = 0;
  bool empty_[kMaxDepth] = {};  // the open container has no member yet
  bool after_key_ = false;
  bool broken_ = false;
};

// The escaped body of a JSON string (no quotes around it), as String writes it.
void PutJsonEscaped(Sink& out, const char* s, uint32_t count);

}  // namespace korvo::drive
