#include "platform/linux/cdrom_info.h"

#include <gtest/gtest.h>

namespace korvo::linux_pc {
namespace {

TEST(ParseCdromInfo, ReadsVersionAndDrivesSr0First) {
  CdromInfo info = ParseCdromInfo(
      "CD-ROM information, Id: cdrom.c 3.20 2003/12/17\n"
      "\n"
      "drive name:\t\tsr1\tsr0\n"
      "drive speed:\t\t24\t48\n"
      "Can close tray:\t\t1\t1\n");
  EXPECT_TRUE(info.HasVersion);
  EXPECT_EQ(info.Major, 3);
  EXPECT_EQ(info.Minor, 20);
  EXPECT_EQ(info.Drives, (std::vector<std::string>{"sr0", "sr1"}));
}

TEST(ParseCdromInfo, UntrustedContent) {
  struct Case {
    const char* text;
    bool has_version;
    std::vector<std::string> drives;
  } cases[] = {
      {"", false, {}},
      // names that could lead out of /dev or /sys/block are dropped; duplicates once
      {"drive name:\t../x\tsr0\tsr0\ts r\n", false, {"sr0"}},
      // numeric order, not text order
      {"drive name:\tsr10\tsr2\tsr1\n", false, {"sr1", "sr2", "sr10"}},
      // a version part above 255 is no version
      {"CD-ROM information, Id: cdrom.c 3.300 2003/12/17\n", false, {}},
      // padding after the label varies
      {"CD-ROM information, Id: cdrom.c 3.20\ndrive name:   \t sr0\n", true, {"sr0"}},
  };
  for (const Case& c : cases) {
    CdromInfo info = ParseCdromInfo(c.text);
    EXPECT_EQ(info.HasVersion, c.has_version) << c.text;
    EXPECT_EQ(info.Drives, c.drives) << c.text;
  }
}

}  // namespace
}  // namespace korvo::linux_pc
