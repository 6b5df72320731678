/*
 * Checks the escaping and the writer by comparing the exact bytes collected in a string. One test
 * feeds short inputs to PutJsonEscaped, one writes a nested document through separate Key and
 * value calls, and one misuses brackets to see Finish return false. A change to indentation, comma
 * placement or the spelling of an escape shows up as a text difference.
 */
#include "drive/findings/json_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace korvo::drive {
namespace {

struct StringSink final : Sink {
  void Put(const char* bytes, uint32_t count) override { text.append(bytes, count); }
  std::string text;
};

std::string Escaped(const std::string& in) {
  StringSink out;
  PutJsonEscaped(out, in.data(), static_cast<uint32_t>(in.size()));
  return out.text;
}

TEST(JsonEscapeTest, EscapesWhatJsonForbidsAndKeepsWellFormedUtf8) {
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "QEMU DVD-ROM", "QEMU DVD-ROM"},
      {"quote and backslash", "a\"b\\c", "a\\\"b\\\\c"},
      {"named controls", "a\nb\rc\td", "a\\nb\\rc\\td"},
      {"other controls", std::string("\x01\x1f\x7f", 3), "\\u0001\\u001f\\u007f"},
      {"zero byte", std::string("a\0b", 3), "a\\u0000b"},
      {"sparkline glyphs", "\xe2\x96\x81\xe2\x96\x88", "\xe2\x96\x81\xe2\x96\x88"},
      {"two to four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x92\xbf", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x92\xbf"},
      {"a Latin-1 byte", "caf\xe9", "caf\\ufffd"},
      {"cut sequence at the end", "a\xe2\x96", "a\\ufffd\\ufffd"},
      {"overlong slash", "\xc0\xaf", "\\ufffd\\ufffd"},
      {"surrogate", "\xed\xa0\x80", "\\ufffd\\ufffd\\ufffd"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\ufffd\\ufffd\\ufffd\\ufffd"},
      {"lone continuation", "\x80x", "\\ufffdx"},
  };
  for (const Case& c : cases) EXPECT_EQ(Escaped(c.in), c.out) << c.what;
}

TEST(JsonWriterTest, WritesNestedDocumentWithCommasAndIndentation) {
  StringSink out;
  JsonWriter json(out);
  json.BeginObject();
  json.Key("name");
  json.String("sr\"0");
  json.Key("zones");
  json.BeginArray();
  json.Number(0);
  // The largest uint64_t, 20 digits long.
  json.Number(18446744073709551615ull);
  json.EndArray();
  json.Key("empty");
  json.BeginArray();
  json.EndArray();
  json.Key("ms");
  json.Fixed(1205, 2);
  json.Key("small");
  json.Fixed(7, 3);
  json.Key("ok");
  json.Bool(true);
  json.Key("label");
  json.Null();
  json.EndObject();
  EXPECT_TRUE(json.Finish());
  EXPECT_EQ(out.text,
            "{\n"
            "  \"name\": \"sr\\\"0\",\n"
            "  \"zones\": [\n"
            "    0,\n"
            "    18446744073709551615\n"
            "  ],\n"
            "  \"empty\": [],\n"
            "  \"ms\": 12.05,\n"
            "  \"small\": 0.007,\n"
            "  \"ok\": true,\n"
            "  \"label\": null\n"
            "}\n");
}

TEST(JsonWriterTest, FinishReportsAnUnbalancedDocument) {
  StringSink a;
  JsonWriter open(a);
  open.BeginObject();
  EXPECT_FALSE(open.Finish());
  StringSink b;
  JsonWriter closed_twice(b);
  closed_twice.BeginArray();
  closed_twice.EndArray();
  // With depth_ already 0 this close only sets broken_, and that alone makes Finish return false.
  closed_twice.EndArray();
  EXPECT_FALSE(closed_twice.Finish());
  StringSink c;
  JsonWriter deep(c);
  // One level more than fits: the 17th open sets broken_, so an equal number of closes cannot make
  // Finish return true.
  for (int i = 0; i <= JsonWriter::kMaxDepth; ++i) deep.BeginArray();
  for (int i = 0; i <= JsonWriter::kMaxDepth; ++i) deep.EndArray();
  EXPECT_FALSE(deep.Finish());
}

}  // namespace
}  // namespace korvo::drive
