/*
 * Checks how ParseDriveCommand turns a command tail into a DriveCommand or a one-line reason. Most
 * cases go through Parse, which builds a tail with its closing CR and returns verdict, command and
 * error together. The carriage return test calls the parser directly, because it needs a count
 * that reaches past the CR.
 */
#include "platform/dos/drive_command_line.h"

#include <string>

#include <gtest/gtest.h>

namespace korvo::dos {
namespace {

struct Parsed {
  bool Ok;
  DriveCommand Command;
  std::string Error;
};

// The tail as DOS leaves it: the words, then a CR that the count does not include.
Parsed Parse(const std::string& words) {
  std::string tail = words + "\r";
  Parsed p;
  Text error;
  // The count leaves the CR out, so the parser must also end at count and not wait for a CR.
  p.Ok = ParseDriveCommand(tail.data(), static_cast<uint16_t>(words.size()), p.Command, error);
  p.Error = error.CStr();
  return p;
}

TEST(DriveCommandLine, BothSpellingsOfEachOption) {
  for (const char* line : {" /JSON OUT.JSN /ZONE 2 /RANDOM 7 d: E:", " --json OUT.JSN --zone-size 2 --random-start 7 D: e:",
                           "\t/json OUT.JSN  /zone 2\t/Random 7 D: E: d:"}) {
    SCOPED_TRACE(line);
    Parsed p = Parse(line);
    ASSERT_TRUE(p.Ok) << p.Error;
    EXPECT_EQ(std::string(p.Command.JsonPath.CStr()), "OUT.JSN");
    EXPECT_EQ(p.Command.ZoneMib, 2u);
    EXPECT_EQ(p.Command.SeekStart, 7u);
    // The third line names D: twice around E:, and the order of first mention stays: D: is 3, E:
    // is 4.
    ASSERT_EQ(p.Command.UnitCount, 2u) << "a drive named twice is tested once";
    EXPECT_EQ(p.Command.Units[0], 3u);
    EXPECT_EQ(p.Command.Units[1], 4u);
    EXPECT_FALSE(p.Command.Help);
  }
}

TEST(DriveCommandLine, EmptyTailTestsEveryUnitWithTheDefaults) {
  Parsed p = Parse("");
  ASSERT_TRUE(p.Ok);
  EXPECT_EQ(p.Command.UnitCount, 0u);
  EXPECT_TRUE(p.Command.JsonPath.Empty());
  EXPECT_EQ(p.Command.ZoneMib, 8u);
  EXPECT_EQ(p.Command.SeekStart, 1u);
  for (const char* help : {"/?", "/h", "-h", "--help"}) EXPECT_TRUE(Parse(help).Command.Help) << help;
}

// Words after the CR are not the command's: DOS leaves old bytes there.
TEST(DriveCommandLine, StopsAtTheCarriageReturn) {
  // The count here covers the bytes after the CR as well. Were they parsed, "/ZONE x" would fail
  // the call.
  std::string tail = " D:\r /ZONE x";
  DriveCommand c;
  Text error;
  ASSERT_TRUE(ParseDriveCommand(tail.data(), static_cast<uint16_t>(tail.size()), c, error)) << error.CStr();
  EXPECT_EQ(c.UnitCount, 1u);
}

TEST(DriveCommandLine, WrongCommandLines) {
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
      {"/FAST", "unknown option or drive /FAST"},
      {"DD:", "unknown option or drive DD:"},
      {"1:", "unknown option or drive 1:"},
  };
  // The messages repeat the option as typed. 0 and 1025 lie just outside the zone's range, and
  // 4294967296 is one more than 32 bits hold.
  for (const Case& c : cases) {
    Parsed p = Parse(c.Line);
    EXPECT_FALSE(p.Ok) << c.Line;
    EXPECT_EQ(p.Error, c.Error) << c.Line;
  }
}

}  // namespace
}  // namespace korvo::dos
