// KDRIVE's command line: its DOS spellings and korvo-drive's, as DOS leaves the tail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drive/command_line/dos_options.h"
#include "testing/fakes/fake_drive_host.h"
#include "testing/shared/parsed_options.h"

namespace korvo::drive {
namespace {

using testkit::Parsed;

// Takes words already split, so ParseTail is the one place where the tail itself is cut up.
Parsed Parse(const std::vector<const char*>& words) { return testkit::ParseWith(ParseDosOptions, words); }

// The tail as DOS leaves it, then a CR that the count does not include.
Parsed ParseTail(const std::string& line) {
  // The count passed below is line.size(), one less than the tail's length, so the CR lies just
  // past the counted bytes.
  std::string tail = line + "\r";
  // words points into buffer, and options such as JsonPath keep a pointer, not a copy. Both are
  // static so that they outlive this call; the next ParseTail writes over them, so check one
  // result before parsing the next line.
  static char buffer[256];
  static const char* words[64];
  int n = SplitCommandTail(tail.data(), static_cast<uint16_t>(line.size()), buffer, words, 64);
  return Parse(std::vector<const char*>(words, words + n));
}

// Four spellings of one command must give the same options: short DOS names, Unix names with the
// value as the next word, Unix names with =, and mixed case with tabs and double blanks.
TEST(DosOptionsTest, TakesBothSpellingsOfEachOption) {
  for (const char* line : {" /JSON OUT.JSN /ZONE 2 /RANDOM 7 /SCAN /TIME 30 d: E:",
                           " --json OUT.JSN --zone-size 2 --random-start 7 --scan --time-limit 30 D: e:",
                           " --json=OUT.JSN --zone-size=2 --random-start=7 --SCAN --time-limit=30 D: e:",
                           "\t/json OUT.JSN  /zone 2\t/Random 7 /scan /time 30 D: E: d:"}) {
    // Names the command line in a failure, which the values alone would not tell.
    SCOPED_TRACE(line);
    Parsed p = ParseTail(line);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.json, "OUT.JSN");
    EXPECT_EQ(p.options.ZoneMib, 2u);
    EXPECT_EQ(p.options.SeekStart, 7u);
    EXPECT_TRUE(p.options.Scan);
    EXPECT_EQ(p.options.TimeLimitSeconds, 30u);
    // The last line names D:, E: and d:, and the third matches the first in any case, so two
    // remain.
    ASSERT_EQ(p.devices.size(), 2u) << "a drive named twice is tested once";
    // The lines write the letters in either case, so the check is on the letter and on the order
    // of naming.
    EXPECT_EQ(std::toupper(p.devices[0][0]), 'D');
    EXPECT_EQ(std::toupper(p.devices[1][0]), 'E');
    EXPECT_FALSE(p.options.Help);
  }
}

TEST(DosOptionsTest, EmptyTailTestsEveryUnitWithTheDefaults) {
  Parsed p = ParseTail("");
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.options.DeviceCount, 0u);
  EXPECT_FALSE(p.options.Json);
  EXPECT_EQ(p.options.ZoneMib, 8u);
  EXPECT_EQ(p.options.SeekStart, 1u);
  for (const char* help : {"/?", "/h", "-h", "--help"}) EXPECT_TRUE(ParseTail(help).options.Help) << help;
  for (const char* version : {"/VERSION", "/version", "--version"}) EXPECT_TRUE(ParseTail(version).options.Version);
}

// Words after the CR are not the command's: DOS leaves old bytes there.
TEST(DosOptionsTest, TailStopsAtTheCarriageReturn) {
  // The count covers the whole string here, so nothing but the CR can end the split; without that
  // stop /ZONE and x would make three words.
  std::string tail = " D:\r /ZONE x";
  char buffer[64];
  const char* words[8];
  EXPECT_EQ(SplitCommandTail(tail.data(), static_cast<uint16_t>(tail.size()), buffer, words, 8), 1);
  EXPECT_STREQ(words[0], "D:");
}

// Each error names the option in the spelling the line used. The numbers sit just outside their
// ranges: 0 and 1025 for a zone of 1 to 1024, and 4294967296, one more than 32 bits hold.
TEST(DosOptionsTest, WrongCommandLines) {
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
      {"--SCAN=1", "unknown option or drive --SCAN=1"},
      {"--js OUT.JSN", "unknown option or drive --js"},  // DOS takes whole words only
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
