// korvo-drive's Unix command line, as getopt_long reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/korvo-drive/unix_options.h"
#include "testing/fakes/fake_drive_host.h"
#include "testing/shared/parsed_options.h"

namespace korvo::drive {
namespace {

using testkit::Parsed;

// Each test below parses through this helper, so the tables hold only the words that follow the
// program's name, with no program name in front.
Parsed Parse(const std::vector<const char*>& words) { return testkit::ParseWith(ParseUnixOptions, words); }

// The value of --json is optional, so the parser has to decide whether the next word belongs to
// it. Lying under /dev does not settle that: --json /dev/full writes to /dev/full, while --json
// /dev/sr0 leaves the path empty and keeps /dev/sr0 as a device.
TEST(UnixOptionsTest, JsonTakesAFileOnlyWhereTheNextWordCanBeOne) {
  // An empty path stands both for no --json at all and for standard output, so json must be
  // checked beside path to tell the two apart.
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
      {{"--json", "/dev/sr0"}, true, "", {"/dev/sr0"}},        // a drive, not a file
      {{"--json", "/dev/full", "/dev/sr0"}, true, "/dev/full", {"/dev/sr0"}},  // a file, not a drive
      {{"--json=/dev/sr0"}, true, "/dev/sr0", {}},             // after = always the FILE
      {{"--json", "--random-start", "3"}, true, "", {}},
      {{"/dev/sr0", "--json", "x", "/dev/sr1"}, true, "x", {"/dev/sr0", "/dev/sr1"}},
      {{"--", "--json"}, false, "", {"--json"}},               // after -- only devices
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.words);
    // A refused row ends the whole test here, since the options of a failed parse say nothing
    // about the row; the parser's reason is printed with it.
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.Json, c.json);
    EXPECT_EQ(p.json, c.path);
    EXPECT_EQ(p.devices, c.devices);
  }
}

TEST(UnixOptionsTest, NumbersAreCheckedAndWrongWordsRefused) {
  // Both spellings of the same four options must give the same result. Each list names its vector
  // type because the loop cannot deduce a type from bare nested braces.
  for (std::vector<const char*> words : {std::vector<const char*>{"--zone-size", "32", "--random-start", "4000000000",
                                                                  "--time-limit", "90", "--scan"},
                                         std::vector<const char*>{"--zone-size=32", "--random-start=4000000000",
                                                                  "--time-limit=90", "--scan"}}) {
    Parsed p = Parse(words);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.ZoneMib, 32u);
    // 4000000000 lies above the largest signed 32-bit number, 2147483647, but below the unsigned
    // limit of 4294967295, so the start must stay unsigned all the way. The 99999999999 in the
    // table below is past that limit and is refused.
    EXPECT_EQ(p.options.SeekStart, 4000000000u);
    EXPECT_EQ(p.options.TimeLimitSeconds, 90u);
    EXPECT_TRUE(p.options.Scan);
  }
  // With no words the defaults show: zones of 8 MiB and a time limit of 0. Since --time-limit 0 is
  // refused, a 0 here can only mean that no limit was given.
  EXPECT_EQ(Parse({}).options.ZoneMib, 8u);
  EXPECT_EQ(Parse({}).options.TimeLimitSeconds, 0u);
  // Messages are compared whole, so a change of wording in the parser must be made here too. An
  // abbreviated option given a stray value is reported by its full name (--sc=1 gives --scan), but
  // an unknown or ambiguous one is repeated as typed, value included (--r=4). In -hx the good h
  // does not save the bad x.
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
      {{"--zone-size="}, "--zone-size wants a whole number of MiB from 1 to 1024"},
      {{"--time-limit", "0"}, "--time-limit wants a whole number of seconds from 1 to 1000000"},
      {{"--scan=1"}, "--scan takes no value"},
      {{"--sc=1"}, "--scan takes no value"},
      {{"--s"}, "ambiguous option --s (--svg, --scan)"},
      {{"--r=4"}, "ambiguous option --r=4 (--random-start, --report)"},
      {{"-x"}, "unknown option -x"},
      {{"-hx"}, "unknown option -x"},
      {{"--compare", "a.json"}, "--compare wants two files: --compare A.json B.json"},
      {{"--report"}, "--report wants a file name"},
      {{"--report", "a", "--compare", "b", "c"}, "--report and --compare are one at a time, each once"},
      {{"--compare", "a", "b", "--compare", "c", "d"}, "--report and --compare are one at a time, each once"},
      {{"--report", "a", "--scan"}, "--report reads saved runs: it takes no DEVICE, --json, --scan, --zone-size, "
                                    "--random-start, --time-limit, --map or --image"},
      {{"--zone-sizes=2"}, "unknown option --zone-sizes=2"},
      {{"--speed"}, "unknown option --speed"},
      {{"/dev/sr0", ""}, "'' is no device: an empty name (name a drive such as /dev/sr0)"},
      {{"--map"}, "--map wants a file name"},
      {{"--image", "--scan"}, "--image wants a file name"},
      {{"--map", "m", "/dev/sr0", "/dev/sr1"}, "--map and --image keep one disc: name one DEVICE"},
      {{"--map=d.iso", "--image=d.iso"}, "--map and --image name one file: the map and the image are two"},
      {{"--report=r.json", "--map=m"},
       "--report reads saved runs: it takes no DEVICE, --json, --scan, --zone-size, --random-start, --time-limit, "
       "--map or --image"},
  };
  // Unlike the tables of good command lines, this loop goes on after a mismatch, so one run shows
  // every row that differs. The expected message labels the row.
  for (const Case& c : cases) {
    Parsed bad = Parse(c.words);
    EXPECT_FALSE(bad.ok) << c.error;
    EXPECT_EQ(bad.error, c.error);
  }
  EXPECT_TRUE(Parse({"-h"}).options.Help);
  EXPECT_TRUE(Parse({"--version"}).options.Version);
}

// As getopt_long reads a command line: a long option by any beginning that is no other's, its
// value after "=" or as the next word, and after "--" only drives, in the order given.
TEST(UnixOptionsTest, AbbreviationsValuesAndTheEndOfOptions) {
  // The zone column holds 8, the default, in rows that give no --zone-size. A lone - is a device
  // here, and in the row with two -- the first ends the options and the second is itself a device.
  struct Case {
    std::vector<const char*> words;
    uint32_t zone;
    bool scan;
    std::string json;
    std::vector<std::string> devices;
  } cases[] = {
      {{"--zo", "4", "--sc", "--js=r.json"}, 4, true, "r.json", {}},
      {{"--zone-s=4", "--js", "r.json", "/dev/sr1"}, 4, false, "r.json", {"/dev/sr1"}},
      {{"/dev/sr1", "--zone-size", "4", "/dev/sr0"}, 4, false, "", {"/dev/sr1", "/dev/sr0"}},
      {{"--", "--scan", "-h", "/dev/sr0"}, 8, false, "", {"--scan", "-h", "/dev/sr0"}},
      {{"--scan", "--", "--"}, 8, true, "", {"--"}},
      {{"-", "--scan"}, 8, true, "", {"-"}},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.words);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.ZoneMib, c.zone);
    EXPECT_EQ(p.options.Scan, c.scan);
    EXPECT_EQ(p.json, c.json);
    EXPECT_EQ(p.devices, c.devices);
    // The row with -h after -- needs this check: there it is a device's name and must not ask for
    // help.
    EXPECT_FALSE(p.options.Help);
  }
  for (const char* help : {"--hel", "--h", "-h", "--help"}) EXPECT_TRUE(Parse({help}).options.Help) << help;
  EXPECT_TRUE(Parse({"--vers"}).options.Version);
  // The first file comes after = and the second as the next word; both must land in Saved, in that
  // order, as the two sides of the comparison.
  Parsed compare = Parse({"--comp=a.json", "b.json"});
  ASSERT_TRUE(compare.ok) << compare.error;
  EXPECT_TRUE(compare.options.Compare);
  EXPECT_EQ(compare.options.SavedCount, 2u);
  // The options point into the words, and the vector of words is gone by now. The pointers still
  // hold because the words are string literals; text built in a temporary string would not last.
  EXPECT_STREQ(compare.options.Saved[1], "b.json");
  Parsed report = Parse({"--rep", "r.json", "--sv", "r.svg"});
  ASSERT_TRUE(report.ok) << report.error;
  EXPECT_STREQ(report.options.Saved[0], "r.json");
  EXPECT_STREQ(report.options.PicturePath, "r.svg");
  // Each parse starts afresh, whatever the last one left.
  EXPECT_FALSE(Parse({"--scan", "--zone"}).ok);
  // getopt_long keeps its place in globals such as optind. The parse before this one stops at
  // --zone, which lacks its value, and this one must still read its own first word.
  EXPECT_TRUE(Parse({"/dev/sr0"}).ok);
}

// Either file of a kept scan implies the scan; the image alone leaves the map's name to it.
TEST(UnixOptionsTest, AMapOrAnImageImpliesTheScan) {
  // Neither command line in this test says --scan, so a true Scan can only come from the file
  // option.
  Parsed p = Parse({"--image", "disc.iso", "/dev/sr0"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_TRUE(p.options.Scan);
  EXPECT_STREQ(p.options.ImagePath, "disc.iso");
  // A null MapPath tells that no map name was given.
  EXPECT_EQ(p.options.MapPath, nullptr);
  p = Parse({"--map=disc.map"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_TRUE(p.options.Scan);
  EXPECT_STREQ(p.options.MapPath, "disc.map");
}

TEST(UnixOptionsTest, ADriveNamedTwiceIsTestedOnce) {
  // The repeat is dropped and the first mention keeps its place, so three words give two devices
  // in the order typed.
  EXPECT_EQ(Parse({"/dev/sr0", "/dev/sr1", "/dev/sr0"}).devices, (std::vector<std::string>{"/dev/sr0", "/dev/sr1"}));
  // Unix names tell the case of their letters.
  EXPECT_EQ(Parse({"/dev/sr0", "/dev/SR0"}).devices.size(), 2u);
}

}  // namespace
}  // namespace korvo::drive
