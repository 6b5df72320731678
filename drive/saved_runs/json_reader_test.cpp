/*
 * Checks JsonReader by pulling tokens out of documents held in memory and comparing them with what
 * is expected. A helper flattens a document into a list of words, which the round trip through
 * JsonWriter and the refusal cases compare whole. The number and skip tests drive the reader
 * directly, since they need a chosen scale, the return values or the cut flag. There the order of
 * calls matters: what String, StringCut and Number give depends on the tokens already taken with
 * Next.
 */
#include "drive/saved_runs/json_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drive/findings/json_writer.h"

namespace korvo::drive {
namespace {

using Token = JsonReader::Token;

// Every token of a document as one word each: "{", "k:name", "s:text", "n:12.5", "t", ...
std::vector<std::string> Tokens(const std::string& doc) {
  JsonReader r(doc.data(), static_cast<uint32_t>(doc.size()));
  std::vector<std::string> out;
  // Only the end or an error leaves the loop. The end adds no word, so a document broken at its
  // close differs from a whole one by the last "ERROR" alone.
  for (;;) {
    Token t = r.Next();
    switch (t) {
      case Token::kEnd: return out;
      case Token::kError: out.push_back("ERROR"); return out;
      case Token::kBeginObject: out.push_back("{"); break;
      case Token::kEndObject: out.push_back("}"); break;
      case Token::kBeginArray: out.push_back("["); break;
      case Token::kEndArray: out.push_back("]"); break;
      case Token::kKey: out.push_back(std::string("k:") + r.String().CStr()); break;
      case Token::kString: out.push_back(std::string("s:") + r.String().CStr()); break;
      case Token::kNumber: {
        uint64_t v = 0;
        // The scale is two decimals for every number, so 7 shows as "n:700" and 12.34 as "n:1234";
        // one that Number turns down shows as "n:?".
        out.push_back(r.Number(2, v) ? "n:" + std::to_string(v) : "n:?");
        break;
      }
      case Token::kTrue: out.push_back("t"); break;
      case Token::kFalse: out.push_back("f"); break;
      case Token::kNull: out.push_back("null"); break;
    }
  }
}

TEST(JsonReaderTest, ReadsWhatTheWriterWrote) {
  class StringSink final : public Sink {
   public:
    void Put(const char* bytes, uint32_t count) override { text.append(bytes, count); }
    std::string text;
  } sink;
  JsonWriter w(sink);
  w.BeginObject();
  w.Key("name");
  w.String("a \"quoted\" \\ line\n\x01 \xe2\x96\x88");
  w.Key("list");
  w.BeginArray();
  w.Number(7);
  w.Fixed(1234, 2);
  w.Bool(true);
  w.Null();
  w.BeginObject();
  w.EndObject();
  w.BeginArray();
  w.EndArray();
  w.EndArray();
  w.EndObject();
  ASSERT_TRUE(w.Finish());
  EXPECT_EQ(Tokens(sink.text),
            (std::vector<std::string>{"{", "k:name", "s:a \"quoted\" \\ line\n\x01 \xe2\x96\x88", "k:list", "[", "n:700",
                                      "n:1234", "t", "null", "{", "}", "[", "]", "]", "}"}));
}

// Documents that are not JSON, or are cut short: an error where they break, never a value.
TEST(JsonReaderTest, RefusesWhatIsNotJson) {
  // The tokens before the break are expected too, which pins where the error comes. In "[01]" the
  // 0 is a whole number and the 1 after it is the error; in {"a" 1} the key itself is never given,
  // because its colon is missing.
  struct Case {
    const char* doc;
    std::vector<std::string> tokens;
  } cases[] = {
      {"", {"ERROR"}},
      {"{", {"{", "ERROR"}},
      {"{\"a\":1,}", {"{", "k:a", "n:100", "ERROR"}},     // a trailing comma
      {"[1 2]", {"[", "n:100", "ERROR"}},                 // no comma
      {"{\"a\" 1}", {"{", "ERROR"}},                      // no colon
      {"{1:2}", {"{", "ERROR"}},                          // a key that is no string
      {"[\"open", {"[", "ERROR"}},                        // a string cut short
      {"[\"a\x01\"]", {"[", "ERROR"}},                    // a raw control character
      {"[\"\\ud800\"]", {"[", "ERROR"}},                  // a lone surrogate
      {"[01]", {"[", "n:0", "ERROR"}},                    // a leading zero
      {"[tru]", {"[", "ERROR"}},
      {"{} x", {"{", "}", "ERROR"}},                      // something after the document
      {"]", {"ERROR"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.doc), c.tokens) << c.doc;
}

TEST(JsonReaderTest, NumbersAtTheScaleAskedRoundedHalfToEven) {
  // Ties go to the even neighbour: at two decimals 12.345 lies midway between 1234 and 1235 and
  // gives 1234, while 12.355 gives 1236. 12.3451 is past the middle, so it goes up to 1235.
  struct Case {
    const char* number;
    uint8_t decimals;
    bool ok;
    uint64_t value;
  } cases[] = {
      {"0", 0, true, 0},          {"12.34", 2, true, 1234},   {"12.345", 2, true, 1234},
      {"12.355", 2, true, 1236},  {"12.3451", 2, true, 1235}, {"2.5", 0, true, 2},
      {"3.5", 0, true, 4},        {"1e3", 0, true, 1000},     {"1.5E-1", 2, true, 15},
      {"18446744073709551615", 0, true, UINT64_MAX},          {"18446744073709551616", 0, false, 0},
      {"-1", 0, false, 0},        {"7", 3, true, 7000},
  };
  for (const Case& c : cases) {
    std::string doc = std::string("[") + c.number + "]";
    JsonReader r(doc.data(), static_cast<uint32_t>(doc.size()));
    ASSERT_EQ(r.Next(), Token::kBeginArray);
    ASSERT_EQ(r.Next(), Token::kNumber) << c.number;
    uint64_t v = 0;
    EXPECT_EQ(r.Number(c.decimals, v), c.ok) << c.number;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.number;
    }
  }
}

TEST(JsonReaderTest, SkipsWholeValuesAndCutsLongStrings) {
  std::string doc = "{\"skip\": {\"a\": [1, {\"b\": []}], \"c\": \"d\"}, \"long\": \"" + std::string(300, 'x') +
                    "\", \"u\": \"\\u00e9\\ud83d\\ude00\"}";
  JsonReader r(doc.data(), static_cast<uint32_t>(doc.size()));
  ASSERT_EQ(r.Next(), Token::kBeginObject);
  ASSERT_EQ(r.Next(), Token::kKey);
  // The inner Next takes the opening brace of the nested object, and Skip runs on to the brace
  // that matches it, so the next token must be the key "long".
  ASSERT_TRUE(r.Skip(r.Next()));
  ASSERT_EQ(r.Next(), Token::kKey);
  EXPECT_STREQ(r.String().CStr(), "long");
  ASSERT_EQ(r.Next(), Token::kString);
  EXPECT_EQ(r.String().Length(), Text::kMax);
  EXPECT_TRUE(r.StringCut());
  ASSERT_EQ(r.Next(), Token::kKey);
  ASSERT_EQ(r.Next(), Token::kString);
  EXPECT_STREQ(r.String().CStr(), "\xc3\xa9\xf0\x9f\x98\x80");
  // The flag belongs to the last string only: the long one before it must not leave it set.
  EXPECT_FALSE(r.StringCut());
  EXPECT_EQ(r.Next(), Token::kEndObject);
  EXPECT_EQ(r.Next(), Token::kEnd);
}

}  // namespace
}  // namespace korvo::drive
