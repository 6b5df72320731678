/*
 * Streams one JSON document into a Sink, adding commas, line breaks and indentation as values
 * arrive. Each value writer first calls BeforeValue, which goes by the state earlier calls left:
 * the depth, whether the innermost container is still empty, and whether a key has just been
 * written. Inside an object Key must come before each value; the Member methods pair the two.
 * Bracket errors are remembered in broken_ and reported only by Finish.
 */
#include "drive/findings/json_writer.h"

#include "base/utf8.h"

namespace korvo::drive {

namespace {

void PutChar(Sink& out, char c) { out.Put(&c, 1); }

void PutHexEscape(Sink& out, uint8_t c) {
  static constexpr char kHex[] = "0123456789abcdef";
  char e[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
  out.Put(e, 6);
}

// Digits come out lowest first, so they are buffered and written backwards. min_digits pads with
// leading zeros: 5 with 2 gives 05. The do loop lets a zero print one digit.
void PutNumber(Sink& out, uint64_t n, uint8_t min_digits) {
  char digits[24];
  uint8_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0 || count < min_digits);
  while (count > 0) PutChar(out, digits[--count]);
}

}  // namespace

void PutJsonEscaped(Sink& out, const char* s, uint32_t count) {
  PutUtf8(out, s, count, "\\ufffd", 6, [](Sink& o, uint8_t c) {
    switch (c) {
      case '"': o.Put("\\\"", 2); break;
      case '\\': o.Put("\\\\", 2); break;
      case '\n': o.Put("\\n", 2); break;
      case '\r': o.Put("\\r", 2); break;
      case '\t': o.Put("\\t", 2); break;
      default:
        if (c < 0x20 || c == 0x7F) {
          PutHexEscape(o, c);
        } else {
          PutChar(o, static_cast<char>(c));
        }
    }
  });
}

void JsonWriter::NewLine() {
  PutChar(out_, '\n');
  for (uint8_t i = 0; i < depth_; ++i) out_.Put("  ", 2);
}

void JsonWriter::BeforeValue() {
  // The value stays on its key's line; Key's own call here already wrote the comma and
  // indentation.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (depth_ == 0) return;
  if (!empty_[depth_ - 1]) PutChar(out_, ',');
  empty_[depth_ - 1] = false;
  NewLine();
}

void JsonWriter::Key(const char* name) {
  BeforeValue();
  PutChar(out_, '"');
  uint32_t n = 0;
  while (name[n] != '\0') ++n;
  PutJsonEscaped(out_, name, n);
  out_.Put("\": ", 3);
  after_key_ = true;
}

void JsonWriter::Open(char bracket) {
  BeforeValue();
  PutChar(out_, bracket);
  // The bracket is already out, but the level is not recorded, which keeps empty_ within its
  // kMaxDepth entries.
  if (depth_ == kMaxDepth) {
    broken_ = true;
    return;
  }
  empty_[depth_++] = true;
}

void JsonWriter::Close(char bracket) {
  if (depth_ == 0) {
    broken_ = true;
    return;
  }
  // Popping before NewLine indents the bracket like the line that opened it; an empty container
  // closes at once, as [].
  bool was_empty = empty_[--depth_];
  if (!was_empty) NewLine();
  PutChar(out_, bracket);
}

void JsonWriter::String(const char* s) {
  uint32_t n = 0;
  while (s[n] != '\0') ++n;
  String(s, n);
}

void JsonWriter::String(const char* s, uint32_t count) {
  BeforeValue();
  PutChar(out_, '"');
  PutJsonEscaped(out_, s, count);
  PutChar(out_, '"');
}

void JsonWriter::Number(uint64_t n) {
  BeforeValue();
  PutNumber(out_, n, 1);
}

void JsonWriter::Fixed(uint64_t value, uint8_t decimals) {
  BeforeValue();
  // Fixed(1205, 2): scale is 100, so 12, the point, then the remainder 5 padded to 05.
  uint64_t scale = 1;
  for (uint8_t i = 0; i < decimals; ++i) scale *= 10;
  PutNumber(out_, value / scale, 1);
  if (decimals == 0) return;
  PutChar(out_, '.');
  PutNumber(out_, value % scale, decimals);
}

void JsonWriter::Bool(bool b) {
  BeforeValue();
  if (b) {
    out_.Put("true", 4);
  } else {
    out_.Put("false", 5);
  }
}

void JsonWriter::Null() {
  BeforeValue();
  out_.Put("null", 4);
}

bool JsonWriter::Finish() {
  PutChar(out_, '\n');
  // A key still waiting for its value also fails.
  return !broken_ && depth_ == 0 && !after_key_;
}

void JsonWriter::NumberMember(const char* name, uint64_t n) {
  Key(name);
  Number(n);
}

void JsonWriter::StringMember(const char* name, const char* s) {
  Key(name);
  String(s);
}

void JsonWriter::BoolMember(const char* name, bool b) {
  Key(name);
  Bool(b);
}

void JsonWriter::FixedMember(const char* name, uint64_t value, uint8_t decimals) {
  Key(name);
  Fixed(value, decimals);
}

void JsonWriter::NumberMember(const char* name, bool known, uint64_t n) {
  Key(name);
  if (known) Number(n); else Null();
}

void JsonWriter::FixedMember(const char* name, bool known, uint64_t value, uint8_t decimals) {
  Key(name);
  if (known) Fixed(value, decimals); else Null();
}

void JsonWriter::NullMember(const char* name) {
  Key(name);
  Null();
}

}  // namespace korvo::drive
