/*
 * Checks the profile lookup and the speed conversion, each test looping over a small table of its
 * own. The speeds are set against the user data rate, so a CD's 1x is 153,600 bytes per second
 * here, and the rows include exact multiples, halves that must round to even and a family without
 * a 1x.
 */
#include "drive/record/media.h"

#include <gtest/gtest.h>

#include <string>

namespace korvo::drive {
namespace {

TEST(MediaTest, ProfilesNameTheMediumAndItsFamily) {
  struct Case {
    uint16_t profile;
    MediumFamily family;
    const char* name;
  } cases[] = {
      {0x0008, MediumFamily::kCd, "CD-ROM"},     {0x000A, MediumFamily::kCd, "CD-RW"},
      {0x0010, MediumFamily::kDvd, "DVD-ROM"},   {0x002B, MediumFamily::kDvd, "DVD+R DL"},
      {0x0040, MediumFamily::kBd, "BD-ROM"},     {0x0043, MediumFamily::kBd, "BD-RE"},
      {0x0000, MediumFamily::kUnknown, "no medium"},
      {0x0050, MediumFamily::kUnknown, "unknown"},  // HD DVD: no 1x of ours
  };
  for (const Case& c : cases) {
    MediumKind kind = KindOfProfile(c.profile);
    // A failure prints the profile in decimal: 0x0043 shows as 67.
    EXPECT_EQ(kind.Family, c.family) << c.profile;
    // Compared as strings, by content: two const char* would be compared by address.
    EXPECT_EQ(std::string(kind.Name), c.name);
  }
}

TEST(MediaTest, TimesOneXAgainstEachFamilysUserDataRate) {
  struct Case {
    uint64_t bytes_per_second;
    MediumFamily family;
    uint32_t hundredths;
  } cases[] = {
      {153600, MediumFamily::kCd, 100},
      {7372800, MediumFamily::kCd, 4800},   // 48x
      {1385000 * 16, MediumFamily::kDvd, 1600},
      {4495000 * 12, MediumFamily::kBd, 1200},
      {153600 * 3 / 2, MediumFamily::kCd, 150},
      {768, MediumFamily::kCd, 0},          // 0.005x: half a hundredth goes to the even 0
      {2304, MediumFamily::kCd, 2},         // 0.015x: half goes to the even 0.02
      {1000000, MediumFamily::kUnknown, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimesOneXHundredths(c.bytes_per_second, c.family), c.hundredths) << c.bytes_per_second;
  }
}

}  // namespace
}  // namespace korvo::drive
