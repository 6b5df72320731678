/*
 * Turns JSON text into a stream of tokens, one for each call of Next, without building a tree.
 * Next keeps the grammar in a few flags and a stack telling objects from arrays, and hands scalars
 * to Value and its readers. A string's text or a number's span stays in the reader until the next
 * one overwrites it, so a caller takes it before moving on; a key counts as a string here. The
 * first error is final.
 */
#include "drive/saved_runs/json_reader.h"

namespace korvo::drive {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Makes the error stick: once broken_ is set, Next returns kError without looking at the input
// again.
JsonReader::Token JsonReader::Fail() {
  broken_ = true;
  return Token::kError;
}

void JsonReader::SkipBlanks() {
  while (at_ < end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) ++at_;
}

JsonReader::Token JsonReader::Next() {
  if (broken_) return Token::kError;
  SkipBlanks();
  // After the outermost value only blanks may follow, and further calls keep returning kEnd.
  if (done_) return at_ == end_ ? Token::kEnd : Fail();
  if (at_ == end_) return Fail();
  char c = *at_;
  bool in_object = depth_ > 0 && in_object_[depth_ - 1];
  if (want_comma_) {
    want_comma_ = false;
    if (c == ',') {
      ++at_;
      SkipBlanks();
      if (at_ == end_) return Fail();
      c = *at_;
      // The comma cancels opened_ as well, so a closing bracket straight after it is refused:
      // "[1,]" and "{"a":1,}" both fail.
      want_key_ = in_object;
      opened_ = false;
    } else if (c == (in_object ? '}' : ']')) {
      // Borrows the flag of a just opened container to let the closing branch below run; without
      // it the bracket would reach Value and fail.
      opened_ = true;
    } else {
      return Fail();
    }
  }
  if (opened_ && c == (in_object ? '}' : ']') && depth_ > 0) {
    ++at_;
    --depth_;
    opened_ = false;
    want_key_ = false;
    // A closed container is itself a finished value of its parent, so it too calls for a comma or
    // a closing bracket next, or ends the document at depth 0.
    AfterValue();
    return in_object ? Token::kEndObject : Token::kEndArray;
  }
  opened_ = false;
  if (want_key_) {
    if (c != '"' || ReadString() != Token::kString) return Fail();
    SkipBlanks();
    if (at_ == end_ || *at_ != ':') return Fail();
    ++at_;
    want_key_ = false;
    return Token::kKey;
  }
  return Value(c);
}

void JsonReader::AfterValue() {
  if (depth_ == 0) {
    done_ = true;
  } else {
    want_comma_ = true;
  }
}

JsonReader::Token JsonReader::Value(char c) {
  if (c == '{' || c == '[') {
    // Checked before in_object_ is written, so nesting deeper than kMaxDepth is an error and not a
    // write past the limit.
    if (depth_ == kMaxDepth) return Fail();
    ++at_;
    in_object_[depth_++] = c == '{';
    want_key_ = c == '{';
    opened_ = true;
    return c == '{' ? Token::kBeginObject : Token::kBeginArray;
  }
  Token t;
  if (c == '"') {
    t = ReadString();
  } else if (c == '-' || IsDigit(c)) {
    t = ReadNumber();
  } else if (c == 't') {
    t = Word("true", Token::kTrue);
  } else if (c == 'f') {
    t = Word("false", Token::kFalse);
  } else if (c == 'n') {
    t = Word("null", Token::kNull);
  } else {
    return Fail();
  }
  // The readers only return kError; passing it through Fail is what makes it last.
  if (t == Token::kError) return Fail();
  AfterValue();
  return t;
}

JsonReader::Token JsonReader::Word(const char* word, Token token) {
  for (; *word != '\0'; ++word, ++at_) {
    if (at_ == end_ || *at_ != *word) return Token::kError;
  }
  return token;
}

void JsonReader::AppendCodePoint(uint32_t cp) {
  uint8_t bytes[4];
  uint8_t n;
  if (cp < 0x80) {
    bytes[0] = static_cast<uint8_t>(cp);
    n = 1;
  } else if (cp < 0x800) {
    bytes[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
    bytes[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp < 0x10000) {
    bytes[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
    bytes[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    bytes[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    n = 3;
  } else {
    bytes[0] = static_cast<uint8_t>(0xF0 | (cp >> 18));
    bytes[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
    bytes[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    bytes[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    n = 4;
  }
  // A character that no longer fits is left out whole, not cut in two.
  if (text_.Length() + n > Text::kMax) {
    // The string still comes back as kString, with cut_ as the only sign that text was lost.
    cut_ = true;
    return;
  }
  for (uint8_t i = 0; i < n; ++i) text_.AppendChar(bytes[i]);
}

// After the backslash: one escape, added to the text.
bool JsonReader::ReadEscape() {
  if (at_ == end_) return false;
  char e = *at_++;
  // The two arrays run in parallel: the letter found at i in kPlain stands for the character at i
  // in kMeant.
  const char kPlain[] = "\"\\/bfnrt";
  const char kMeant[] = "\"\\/\b\f\n\r\t";
  for (uint8_t i = 0; kPlain[i] != '\0'; ++i) {
    if (e == kPlain[i]) {
      AppendCodePoint(static_cast<uint8_t>(kMeant[i]));
      return true;
    }
  }
  if (e != 'u') return false;
  auto hex4 = [this](uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      if (at_ == end_) return false;
      int h = HexValue(*at_++);
      if (h < 0) return false;
      v = (v << 4) | static_cast<uint32_t>(h);
    }
    return true;
  };
  uint32_t cp = 0;
  if (!hex4(cp)) return false;
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    uint32_t low = 0;
    if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') return false;
    at_ += 2;
    if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
    // Joins a surrogate pair, each half giving ten bits: D83D and DE00 make 0x10000 + 0xF400 +
    // 0x200 = 0x1F600. A half without its partner fails the string.
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
    return false;
  }
  AppendCodePoint(cp);
  return true;
}

JsonReader::Token JsonReader::ReadString() {
  ++at_;  // the opening quote
  text_.Clear();
  cut_ = false;
  while (at_ < end_) {
    char c = *at_++;
    if (c == '"') return Token::kString;
    // The cast matters where char is signed: bytes of 0x80 and up would be negative and be taken
    // for control characters.
    if (static_cast<uint8_t>(c) < 0x20) return Token::kError;
    if (c == '\\') {
      if (!ReadEscape()) return Token::kError;
    } else if (text_.Length() < Text::kMax) {
      text_.AppendChar(static_cast<uint8_t>(c));
    } else {
      cut_ = true;
    }
  }
  return Token::kError;
}

JsonReader::Token JsonReader::ReadNumber() {
  const char* start = at_;
  if (*at_ == '-') ++at_;
  if (at_ == end_ || !IsDigit(*at_)) return Token::kError;
  // A leading zero stands alone. In "01" the token ends after the 0, and the next call of Next
  // fails on the 1.
  if (*at_ == '0') {
    ++at_;
  } else {
    while (at_ < end_ && IsDigit(*at_)) ++at_;
  }
  if (at_ < end_ && *at_ == '.') {
    ++at_;
    if (at_ == end_ || !IsDigit(*at_)) return Token::kError;
    while (at_ < end_ && IsDigit(*at_)) ++at_;
  }
  if (at_ < end_ && (*at_ == 'e' || *at_ == 'E')) {
    ++at_;
    if (at_ < end_ && (*at_ == '+' || *at_ == '-')) ++at_;
    if (at_ == end_ || !IsDigit(*at_)) return Token::kError;
    while (at_ < end_ && IsDigit(*at_)) ++at_;
  }
  // Only the span is kept, pointing into the input, so the input must outlive any call of Number.
  number_ = start;
  number_length_ = static_cast<uint32_t>(at_ - start);
  return Token::kNumber;
}

// Gives the last number read as an integer scaled by 10^decimals, working on the digits so that no
// floating point error enters: "1.25" with 2 decimals gives 125. Returns false, leaving out
// untouched, when no number was read, when it has a minus sign (even "-0") or when the result
// overflows 64 bits. It relies on ReadNumber having checked the grammar.
bool JsonReader::Number(uint8_t decimals, uint64_t& out, bool* exact) const {
  const char* p = number_;
  const char* end = number_ + number_length_;
  if (p == nullptr || p == end || *p == '-') return false;
  // The digits, and where the decimal point stands among them.
  int32_t point = 0;
  bool seen_point = false;
  const char* digits = p;
  const char* digits_end = p;
  while (digits_end < end && (IsDigit(*digits_end) || *digits_end == '.')) {
    if (*digits_end == '.') seen_point = true;
    else if (!seen_point) ++point;
    ++digits_end;
  }
  int32_t exponent = 0;
  if (digits_end < end) {
    const char* e = digits_end + 1;
    bool negative = *e == '-';
    if (*e == '+' || *e == '-') ++e;
    for (; e < end; ++e) {
      // Stops taking digits once the exponent reaches 10000, so it stays below 100000 and the sums
      // below cannot overflow through it.
      if (exponent < 10000) exponent = exponent * 10 + (*e - '0');
    }
    if (negative) exponent = -exponent;
  }
  // Digit i (from 0) stands for 10^(point + exponent - 1 - i); at the scale asked that is
  // 10^(point + exponent + decimals - 1 - i).
  int32_t whole_digits = point + exponent + decimals;
  uint64_t value = 0;
  int32_t index = 0;
  bool more = false;  // a nonzero digit beyond the first one dropped
  int first_dropped = -1;
  for (const char* d = digits; d < digits_end; ++d) {
    if (*d == '.') continue;
    int digit = *d - '0';
    if (index < whole_digits) {
      if (value > (UINT64_MAX - static_cast<uint64_t>(digit)) / 10) return false;
      value = value * 10 + static_cast<uint64_t>(digit);
    } else if (first_dropped < 0) {
      first_dropped = digit;
    } else if (digit != 0) {
      more = true;
    }
    ++index;
  }
  // Supplies the zeros that the text leaves out: "12e3" with 0 decimals has 5 whole digits but
  // only 2 written, so 12 grows to 12000.
  for (; index < whole_digits; ++index) {
    if (value > UINT64_MAX / 10) return false;
    value *= 10;
  }
  // Dropped zeros lose nothing: "1.50" with 1 decimal is still exact.
  if (exact != nullptr) *exact = first_dropped <= 0 && !more;
  // A lone 5 goes to the even neighbour: with 1 decimal, "1.25" stays 12 while "1.35" goes from 13
  // to 14.
  if (first_dropped > 5 || (first_dropped == 5 && (more || (value & 1) != 0))) {
    if (value == UINT64_MAX) return false;
    ++value;
  }
  out = value;
  return true;
}

// Passes over the value whose first token the caller has already taken. A scalar is complete by
// then; a container is read on until its own bracket closes, so its contents are still checked as
// JSON.
bool JsonReader::Skip(Token first) {
  if (first != Token::kBeginObject && first != Token::kBeginArray) return first != Token::kError;
  uint8_t depth = 1;
  while (depth > 0) {
    Token t = Next();
    if (t == Token::kError || t == Token::kEnd) return false;
    if (t == Token::kBeginObject || t == Token::kBeginArray) ++depth;
    if (t == Token::kEndObject || t == Token::kEndArray) --depth;
  }
  return true;
}

}  // namespace korvo::drive
