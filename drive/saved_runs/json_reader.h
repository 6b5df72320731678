// A JSON document read back token by token from bytes in memory, with no memory beyond the
// reader itself: strings come out as Text, numbers as whole numbers at a chosen scale.
#pragma once

#include <stdint.h>

#include "base/text.h"

namespace korvo::drive {

class JsonReader {
 public:
  static constexpr uint8_t kMaxDepth = 32;

  enum class Token : uint8_t {
    kEnd,    // the document is over, and whole
    kError,  // not JSON, or cut short; every later Next gives it again
    kBeginObject,
    kEndObject,
    kBeginArray,
    kEndArray,
    kKey,  // a member's name, in Text()
    kString,
    kNumber,
    kTrue,
    kFalse,
    kNull,
  };

  JsonReader(const char* bytes, uint32_t count) : at_(bytes), end_(bytes + count) {}

  Token Next();
  // After kKey or kString: the string with its escapes undone (\u as UTF-8), cut at 255 bytes.
  const Text& String() const { return text_; }
  // Whether the last string was longer than a Text holds.
  bool StringCut() const { return cut_; }
  // After kNumber: the number times 10^decimals, rounded half to even. False for a negative
  // number or one too large for 64 bits at that scale. exact, when given, says whether
  // nothing was rounded away.
  bool Number(uint8_t decimals, uint64_t& out, bool* exact = nullptr) const;
  // Skips the rest of the value whose first token was first (a whole object or array); false
  // when the document breaks off inside it.
  bool Skip(Token first);

 private:
  Token Fail();
  Token Value(char c);
  Token Word(const char* word, Token token);
  Token ReadString();
  Token ReadNumber();
  void AfterValue();
  bool ReadEscape();
  void AppendCodePoint(uint32_t cp);
  void SkipBlanks();

  const char* at_;
  const char* end_;
  Text text_;
  bool cut_ = false;
  const char* number_ = nullptr;  // the last number's text
  uint32_t number_length_ = 0;
  uint8_t depth_ = 0;
  bool in_object_[kMaxDepth] = {};
  bool want_key_ = false;    // in an object, before a member's name
  bool want_comma_ = false;  // after a value, before a comma or the container's end
  bool opened_ = false;      // right after a container's start, where it may end at once
  bool done_ = false;        // the top value is over
  bool broken_ = false;
};

}  // namespace korvo::drive
