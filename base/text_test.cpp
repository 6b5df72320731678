/*
 * Checks Text at its limits: growth past 255 characters, and decimal output at zero, around 32
 * bits and at both ends of the 64-bit range.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

namespace korvo {
namespace {

std::string S(const Text& t) { return std::string(t.Data(), t.Length()); }

TEST(TextTest, CutsEveryGrowthAt255) {
  Text t;
  for (int i = 0; i < 300; ++i) t.AppendChar('x');
  EXPECT_EQ(t.Length(), 255);
  t.Append("more").AppendNumber(12345).Append(Text("y"));
  EXPECT_EQ(t.Length(), 255);
  EXPECT_EQ(t.CStr()[255], '\0');
  // 250 characters leave room for five, so only the first five of the ten digits are kept.
  Text half(std::string(250, 'a').c_str());
  half.AppendNumber(1234567890);
  EXPECT_EQ(S(half), std::string(250, 'a') + "12345");
}

TEST(TextTest, WritesNumbersInDecimal) {
  struct Case {
    int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"}, {7, "7"}, {10, "10"}, {4294967295ll, "4294967295"},
      {4294967296ll, "4294967296"},  // past 32 bits: a DVD file's true size
      {-1, "-1"}, {INT64_MAX, "9223372036854775807"}, {INT64_MIN, "-9223372036854775808"},
  };
  for (const Case& c : cases) EXPECT_EQ(S(Text().AppendSigned(c.value)), c.text) << c.value;
  EXPECT_EQ(S(Text().AppendTwoDigits(5)), "05");
  EXPECT_EQ(S(Text().AppendTwoDigits(10)), "10");
  // Three digits pass through: the padding is a minimum width, not a cut.
  EXPECT_EQ(S(Text().AppendTwoDigits(100)), "100");
}

}  // namespace
}  // namespace korvo
