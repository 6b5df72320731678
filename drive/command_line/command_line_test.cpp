/*
 * Checks how the Unix and the DOS command lines become DriveOptions, and the exact words of each
 * refusal. Parse runs either parser on ready-made words and copies the outcome into a Parsed;
 * ParseTail first cuts a raw DOS tail into words, so the DOS tests cover the splitter as well.
 * Most tests walk a table of lines with the outcome each must give. No real drive is needed, since
 * a fake host says which names are drives.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drive/command_line/dos_options.h"
#include "drive/command_line/unix_options.h"
#include "testing/fakes/fake_drive_host.h"

namespace korvo::drive {
namespace {

// The outcome of one parse. Names and messages are held as strings, so that the tests compare
// their text and not addresses.
struct Parsed {
  bool ok;
  DriveOptions options;
  std::string error;
  std::vector<std::string> devices;
  std::string json;  // the path, empty for standard output
};

Parsed Parse(const std::vector<const char*>& words, bool dos = false) {
  Parsed p{};
  Text error;
  int n = static_cast<int>(words.size());
  // The fake takes names under /dev/sr for drives, as the Linux host takes block devices.
  fakes::FakeDriveHost host;
  // Both parsers take the same arguments, though the DOS one makes no use of the host: it knows a
  // drive by the form of the word.
  p.ok = dos ? ParseDosOptions(words.data(), n, host, p.options, error)
             : ParseUnixOptions(words.data(), n, host, p.options, error);
  p.error = error.CStr();
  for (uint8_t i = 0; i < p.options.DeviceCount; ++i) p.devices.push_back(p.options.Devices[i]);
  // An empty path stands both for standard output and for no JSON at all; options.Json tells the
  // two apart.
  if (p.options.JsonPath != nullptr) p.json = p.options.JsonPath;
  return p;
}

// The tail as DOS leaves it, then a CR that the count does not include.
Parsed ParseTail(const std::string& line) {
  std::string tail = line + "\r";
  // Static, because the options may go on pointing at these words after the return. The next call
  // overwrites them, so a test is done with one result before it parses another tail. A DOS tail
  // has at most 127 characters, and its words with their end marks need at most one byte more.
  static char buffer[256];
  static const char* words[64];
  int n = SplitCommandTail(tail.data(), static_cast<uint16_t>(line.size()), buffer, words, 64);
  return Parse(std::vector<const char*>(words, words + n), true);
}

// Without "=", the word after --json is ambiguous: it may be the file, a drive or another option.
// The rows fix which it is, and that the words after it still reach the device list.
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
      {{"--json", "/dev/sr0"}, true, "", {"/dev/sr0"}},        // a drive, not a file
      {{"--json", "/dev/full", "/dev/sr0"}, true, "/dev/full", {"/dev/sr0"}},  // a file, not a drive
      {{"--json=/dev/sr0"}, true, "/dev/sr0", {}},             // after = always the FILE
      {{"--json", "--random-start", "3"}, true, "", {}},
      {{"/dev/sr0", "--json", "x", "/dev/sr1"}, true, "x", {"/dev/sr0", "/dev/sr1"}},
      {{"--", "--json"}, false, "", {"--json"}},               // after -- only devices
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.words);
    // An assertion, not an expectation: after a refused parse the options mean nothing, so the
    // test ends here with the parser's reason.
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.Json, c.json);
    EXPECT_EQ(p.json, c.path);
    EXPECT_EQ(p.devices, c.devices);
  }
}

TEST(DriveOptionsTest, NumbersAreCheckedAndWrongWordsRefused) {
  // The same four options twice, with the value as the next word and after "="; both must give the
  // same figures.
  for (std::vector<const char*> words : {std::vector<const char*>{"--zone-size", "32", "--random-start", "4000000000",
                                                                  "--time-limit", "90", "--scan"},
                                         std::vector<const char*>{"--zone-size=32", "--random-start=4000000000",
                                                                  "--time-limit=90", "--scan"}}) {
    Parsed p = Parse(words);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.ZoneMib, 32u);
    // Above 2147483647, so a start value read or kept as a signed 32-bit number would fail here.
    EXPECT_EQ(p.options.SeekStart, 4000000000u);
    EXPECT_EQ(p.options.TimeLimitSeconds, 90u);
    EXPECT_TRUE(p.options.Scan);
  }
  EXPECT_EQ(Parse({}).options.ZoneMib, 8u);
  // 0 stands for no limit given. It cannot be mistaken for a user's choice, as --time-limit
  // refuses 0.
  EXPECT_EQ(Parse({}).options.TimeLimitSeconds, 0u);
  // Each row is one line that must be refused, with the whole message. The texts are compared to
  // the letter, so new wording or a new limit in the parser has to be carried over here.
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
      {{"--scan=1"}, "unknown option --scan=1"},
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
  for (const Case& c : cases) {
    Parsed bad = Parse(c.words);
    // The reason is printed with a failure to name the row, and the loop goes on to the rows after
    // it.
    EXPECT_FALSE(bad.ok) << c.error;
    EXPECT_EQ(bad.error, c.error);
  }
  EXPECT_TRUE(Parse({"-h"}).options.Help);
  EXPECT_TRUE(Parse({"--version"}).options.Version);
}

// Either file of a kept scan implies the scan; the image alone leaves the map's name to it.
TEST(DriveOptionsTest, AMapOrAnImageImpliesTheScan) {
  Parsed p = Parse({"--image", "disc.iso", "/dev/sr0"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_TRUE(p.options.Scan);
  EXPECT_STREQ(p.options.ImagePath, "disc.iso");
  EXPECT_EQ(p.options.MapPath, nullptr);
  // The whole result is replaced, so the Scan seen below comes from --map and is not left over
  // from --image.
  p = Parse({"--map=disc.map"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_TRUE(p.options.Scan);
  EXPECT_STREQ(p.options.MapPath, "disc.map");
}

TEST(DriveOptionsTest, ADriveNamedTwiceIsTestedOnce) {
  // The first naming keeps its place and the later one is dropped: sr0, sr1, sr0 leaves sr0, sr1.
  EXPECT_EQ(Parse({"/dev/sr0", "/dev/sr1", "/dev/sr0"}).devices, (std::vector<std::string>{"/dev/sr0", "/dev/sr1"}));
  // Unix names tell the case of their letters.
  EXPECT_EQ(Parse({"/dev/sr0", "/dev/SR0"}).devices.size(), 2u);
}

TEST(DriveOptionsTest, DosTakesBothSpellingsOfEachOption) {
  // Four spellings of one command: DOS names, long names with the value after a blank or after
  // "=", mixed case, and tabs or doubled blanks between words. The last line also names D: a
  // second time, in the other case.
  for (const char* line : {" /JSON OUT.JSN /ZONE 2 /RANDOM 7 /SCAN /TIME 30 d: E:",
                           " --json OUT.JSN --zone-size 2 --random-start 7 --scan --time-limit 30 D: e:",
                           " --json=OUT.JSN --zone-size=2 --random-start=7 --SCAN --time-limit=30 D: e:",
                           "\t/json OUT.JSN  /zone 2\t/Random 7 /scan /time 30 D: E: d:"}) {
    SCOPED_TRACE(line);
    Parsed p = ParseTail(line);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.json, "OUT.JSN");
    EXPECT_EQ(p.options.ZoneMib, 2u);
    EXPECT_EQ(p.options.SeekStart, 7u);
    EXPECT_TRUE(p.options.Scan);
    EXPECT_EQ(p.options.TimeLimitSeconds, 30u);
    // An assertion, because the lines below index the first two devices.
    ASSERT_EQ(p.devices.size(), 2u) << "a drive named twice is tested once";
    // Compared without regard to case: the lines type the letters both ways, and the test leaves
    // open which case the parser keeps.
    EXPECT_EQ(std::toupper(p.devices[0][0]), 'D');
    EXPECT_EQ(std::toupper(p.devices[1][0]), 'E');
    EXPECT_FALSE(p.options.Help);
  }
}

TEST(DriveOptionsTest, DosEmptyTailTestsEveryUnitWithTheDefaults) {
  Parsed p = ParseTail("");
  ASSERT_TRUE(p.ok);
  // No device is an accepted command line: the parser leaves the list empty and reports no error.
  EXPECT_EQ(p.options.DeviceCount, 0u);
  EXPECT_FALSE(p.options.Json);
  EXPECT_EQ(p.options.ZoneMib, 8u);
  EXPECT_EQ(p.options.SeekStart, 1u);
  // None of these tails starts with a blank, so the splitter must also find a word at the very
  // first character.
  for (const char* help : {"/?", "/h", "-h", "--help"}) EXPECT_TRUE(ParseTail(help).options.Help) << help;
  for (const char* version : {"/VERSION", "/version", "--version"}) EXPECT_TRUE(ParseTail(version).options.Version);
}

// Words after the CR are not the command's: DOS leaves old bytes there.
TEST(DriveOptionsTest, DosTailStopsAtTheCarriageReturn) {
  std::string tail = " D:\r /ZONE x";
  char buffer[64];
  const char* words[8];
  // The count given here runs past the CR, so only the CR itself can end the split. Were it taken
  // for part of a word, there would be three words: D: with the CR, /ZONE and x.
  EXPECT_EQ(SplitCommandTail(tail.data(), static_cast<uint16_t>(tail.size()), buffer, words, 8), 1);
  EXPECT_STREQ(words[0], "D:");
}

// The numbers sit just outside their ranges: 1025 is one past 1024, and 4294967296 is one past the
// largest 32-bit value. A message names the option in the spelling that was typed, /ZONE or
// --zone-size. DD: fails as a drive on its second character and 1: on its first.
TEST(DriveOptionsTest, DosWrongCommandLines) {
  struct Case {
    const char* Line;
    const char* Error;
  } cases[] = {
      {"/JSON", "/JSON wants a file name"},
      {"/JSON /ZONE 2", "/JSON wants a file name"},
      {"/ZONE 0", "/ZONE wants a whole number of MiB from 1 to 1024"},
      {"/ZONE 1025", "/ZONE wants a whole number of MiB from 1 to 1024"},
      {"--zone-size 8x", "--zone-size wants a whole number of MiB from 1 to 1024"},
      {"/RANDOM 4294967296", "/RANDOM wants a whole number"},
      {"/RANDOM", "/RANDOM wants a whole number"},
      {"/TIME 0", "/TIME wants a whole number of seconds from 1 to 1000000"},
      {"--time-limit=x", "--time-limit wants a whole number of seconds from 1 to 1000000"},
      {"/FAST", "unknown option or drive /FAST"},
      {"DD:", "unknown option or drive DD:"},
      {"1:", "unknown option or drive 1:"},
      {"/SVG RUN.SVG", "KDRIVE draws no picture: korvo-drive --report FILE --svg PICTURE draws it from its JSON document"},
      {"/MAP D.MAP", "KDRIVE keeps no map and no image: korvo-drive --map and --image on Linux do"},
      {"--image=D.ISO", "KDRIVE keeps no map and no image: korvo-drive --map and --image on Linux do"},
  };
  for (const Case& c : cases) {
    Parsed p = ParseTail(c.Line);
    EXPECT_FALSE(p.ok) << c.Line;
    EXPECT_EQ(p.error, c.Error) << c.Line;
  }
}

}  // namespace
}  // namespace korvo::drive
