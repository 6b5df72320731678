/*
 * Checks the command-line parser with tables of word lists. One table holds lines that must be
 * accepted, with the flag, path and devices they should give; the other holds lines that must be
 * refused, with the exact message. Every row goes through Parse, which starts from fresh default
 * options, so no row affects the next.
 */
#include "platform/linux/drive_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvo::linux_pc {
namespace {

struct Parsed {
  bool ok;
  DriveOptions options;
  std::string error;
};

// Puts a program name in front because the parser starts at argv[1]. The array has no closing null
// pointer, which is enough as the parser goes by argc alone.
Parsed Parse(std::vector<const char*> words) {
  words.insert(words.begin(), "korvo-drive");
  Parsed p{};
  p.ok = ParseDriveOptions(static_cast<int>(words.size()), words.data(), p.options, p.error);
  return p;
}

TEST(DriveOptionsTest, JsonTakesAFileOnlyWhereTheNextWordCanBeOne) {
  struct Case {
    std::vector<const char*> words;
    bool json;
    std::string path;
    std::vector<std::string> devices;
  } cases[] = {
      {{}, false, "", {}},
      {{"--json"}, true, "", {}},                              // standard output
      {{"--json", "out.json"}, true, "out.json", {}},
      {{"--json", "-"}, true, "", {}},                         // - is standard output too
      {{"--json=r.json", "/dev/sr1"}, true, "r.json", {"/dev/sr1"}},
      {{"--json", "/dev/sr0"}, true, "", {"/dev/sr0"}},        // a device, not a file
      {{"--json", "--random-start", "3"}, true, "", {}},
      {{"/dev/sr0", "--json", "x", "/dev/sr1"}, true, "x", {"/dev/sr0", "/dev/sr1"}},
      {{"--", "--json"}, false, "", {"--json"}},               // after -- only devices
  };
  // A refused row ends the test at once, since its options would mean nothing; a wrong field lets
  // the other rows run.
  for (const Case& c : cases) {
    Parsed p = Parse(c.words);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.Json, c.json);
    EXPECT_EQ(p.options.JsonPath, c.path);
    EXPECT_EQ(p.options.Devices, c.devices);
  }
}

TEST(DriveOptionsTest, NumbersAreCheckedAndWrongWordsRefused) {
  // 4000000000 is above the signed 32-bit limit of 2147483647 and below 4294967295, so it shows
  // that the whole unsigned range is kept.
  Parsed p = Parse({"--zone-size", "32", "--random-start", "4000000000"});
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.options.ZoneMib, 32u);
  EXPECT_EQ(p.options.SeekStart, 4000000000u);
  EXPECT_EQ(Parse({}).options.ZoneMib, 8u);
  struct Case {
    std::vector<const char*> words;
    const char* error;
  } cases[] = {
      {{"--zone-size", "0"}, "--zone-size wants a whole number of MiB from 1 to 1024"},
      {{"--zone-size", "2000"}, "--zone-size wants a whole number of MiB from 1 to 1024"},
      {{"--zone-size"}, "--zone-size wants a whole number of MiB from 1 to 1024"},
      {{"--random-start", "-1"}, "--random-start wants a whole number"},
      {{"--random-start", "99999999999"}, "--random-start wants a whole number"},
      {{"--random-start", "7x"}, "--random-start wants a whole number"},
      {{"--speed"}, "unknown option --speed"},
  };
  for (const Case& c : cases) {
    Parsed bad = Parse(c.words);
    EXPECT_FALSE(bad.ok) << c.error;
    EXPECT_EQ(bad.error, c.error);
  }
  EXPECT_TRUE(Parse({"-h"}).options.Help);
}

}  // namespace
}  // namespace korvo::linux_pc
