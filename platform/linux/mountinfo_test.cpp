#include "platform/linux/mountinfo.h"

#include <gtest/gtest.h>

namespace korvo::linux_pc {
namespace {

TEST(UnescapeMountField, DecodesOctalEscapesOnly) {
  struct Case {
    const char* raw;
    std::string decoded;
  } cases[] = {
      {"/mnt/my\\040disc", "/mnt/my disc"},
      {"a\\011b\\012c\\134d", "a\tb\nc\\d"},
      {"\\040\\040", "  "},
      {"end\\04", "end\\04"},      // too short to be an escape
      {"bad\\089", "bad\\089"},    // 8 is no octal digit
      {"raw\xc3\xa9", "raw\xc3\xa9"},  // other bytes pass raw
      {"\\377", "\xff"},
  };
  for (const Case& c : cases) EXPECT_EQ(UnescapeMountField(c.raw), c.decoded) << c.raw;
}

TEST(ParseMountLine, TakesDeviceMountPointTypeAndSource) {
  struct Case {
    const char* line;
    uint32_t major, minor;
    const char* mount_point;
    const char* type;
    const char* source;
  } cases[] = {
      // no optional fields
      {"36 35 11:0 / /media/cdrom ro,relatime - iso9660 /dev/sr0 ro", 11, 0, "/media/cdrom", "iso9660", "/dev/sr0"},
      // two optional fields before the separator
      {"40 28 7:3 / /mnt/x ro shared:1 master:2 - udf /dev/loop3 ro", 7, 3, "/mnt/x", "udf", "/dev/loop3"},
      // escaped blanks in mount point and source; the super options may be missing
      {"50 28 0:45 / /tmp/my\\040dir rw - fuse.fuseiso /tmp/a\\040b.iso", 0, 45, "/tmp/my dir", "fuse.fuseiso",
       "/tmp/a b.iso"},
  };
  for (const Case& c : cases) {
    MountEntry e;
    ASSERT_TRUE(ParseMountLine(c.line, e)) << c.line;
    EXPECT_EQ(e.Major, c.major);
    EXPECT_EQ(e.Minor, c.minor);
    EXPECT_EQ(e.MountPoint, c.mount_point);
    EXPECT_EQ(e.Type, c.type);
    EXPECT_EQ(e.Source, c.source);
  }
}

TEST(ParseMountLine, RejectsMalformedLines) {
  const char* lines[] = {
      "",
      "36 35 11:0 / /media/cdrom ro,relatime iso9660 /dev/sr0 ro",  // no separator
      "36 35 11:0 / /media/cdrom ro - iso9660",                     // no source
      "36 35 11 / /media/cdrom ro - iso9660 /dev/sr0 ro",           // no minor
      "36 35 x:0 / /media/cdrom ro - iso9660 /dev/sr0 ro",
      "36 35 11:0 / - iso9660 /dev/sr0",                            // fields missing before it
  };
  for (const char* line : lines) {
    MountEntry e;
    EXPECT_FALSE(ParseMountLine(line, e)) << line;
  }
}

TEST(ParseMountInfo, KeepsWellFormedLinesInOrderAndIsBounded) {
  std::string text =
      "1 0 254:0 / / rw - ext4 /dev/vda rw\n"
      "garbage\n"
      "2 1 0:45 / /a rw - fuse.fuseiso /x.iso rw";  // no final newline
  std::vector<MountEntry> m = ParseMountInfo(text);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].Type, "ext4");
  EXPECT_EQ(m[1].MountPoint, "/a");

  std::string many;
  for (size_t i = 0; i < kMaxMounts + 10; ++i) many += "1 0 0:1 / /m rw - tmpfs t rw\n";
  EXPECT_EQ(ParseMountInfo(many).size(), kMaxMounts);
}

}  // namespace
}  // namespace korvo::linux_pc
