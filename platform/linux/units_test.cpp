/*
 * Checks the unit search against folders staged as a machine's /proc, /sys and /dev. A test writes
 * the kernel files it needs into a scratch folder, builds a table on those roots and compares the
 * units it reports. The files must be in place before the first query, because the table searches
 * once and keeps the result.
 */
#include "platform/linux/units.h"

#include <gtest/gtest.h>

#include "testing/linux/staged_machine.h"

namespace korvo::linux_pc {
namespace {

using testing::WriteFile;

class UnitTableTest : public ::testing::Test {
 protected:
  std::string Proc() const { return scratch_ / "proc"; }
  std::string Sys() const { return scratch_ / "sys"; }
  std::string Dev() const { return scratch_ / "dev"; }
  // An empty info leaves the CD-ROM table out altogether, which stages a kernel without that
  // driver; mountinfo is written in either case.
  void Stage(const std::string& info, const std::string& mountinfo) {
    if (!info.empty()) WriteFile(Proc() + "/sys/dev/cdrom/info", info);
    WriteFile(Proc() + "/self/mountinfo", mountinfo);
  }
  // Building the table reads nothing yet, as the constructor just stores the roots.
  UnitTable Table() const { return UnitTable(Proc(), Sys(), Dev()); }

  testing::ScratchDir scratch_;
};

TEST_F(UnitTableTest, NoDrivesAndNoDiscMounts) {
  // Neither ext4 nor proc is a disc file system, so these mounts must yield no unit.
  Stage("", "28 1 254:0 / / rw - ext4 /dev/vda rw\n22 28 0:21 / /proc rw - proc proc rw\n");
  UnitTable t = Table();
  EXPECT_TRUE(t.Units().empty());
  EXPECT_EQ(t.Find(3), nullptr);
}

TEST_F(UnitTableTest, DrivesFirstThenImagesNotOnThem) {
  // The table names sr1 before sr0, so the order expected below proves the sort.
  Stage("CD-ROM information, Id: cdrom.c 3.20 2003/12/17\n\ndrive name:\t\tsr1\tsr0\n",
        "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
        // sr0's disc, found by device number although the source names the real /dev
        "60 28 11:0 / /media/cd\\040rom ro - iso9660 /dev/sr0 ro\n"
        // a loop-mounted image, and the same file system bound elsewhere once more
        "61 28 7:0 / /mnt/my\\040disc ro - iso9660 /dev/loop0 ro\n"
        "62 28 7:0 / /srv/again ro - iso9660 /dev/loop0 ro\n"
        "63 28 0:50 / /mnt/tmp rw - tmpfs tmpfs rw\n");
  WriteFile(Sys() + "/block/sr0/dev", "11:0\n");
  WriteFile(Sys() + "/block/sr1/dev", "11:1\n");
  WriteFile(Sys() + "/block/loop0/loop/backing_file", "/images/a b.iso\n");

  UnitTable t = Table();
  const std::vector<LinuxUnit>& u = t.Units();
  // Two drives and one image: mount 62 repeats device 7:0 of mount 61, and the ext4 and tmpfs
  // mounts are no discs.
  ASSERT_EQ(u.size(), 3u);
  EXPECT_EQ(u[0].Drive, 3);
  EXPECT_EQ(u[0].Device, Dev() + "/sr0");
  EXPECT_EQ(u[0].Source, Dev() + "/sr0");
  EXPECT_EQ(u[0].MountPoint, "/media/cd rom");
  EXPECT_EQ(u[1].Drive, 4);
  EXPECT_EQ(u[1].Device, Dev() + "/sr1");
  EXPECT_EQ(u[1].MountPoint, "");
  EXPECT_EQ(u[2].Drive, 5);
  EXPECT_EQ(u[2].Device, "");
  EXPECT_EQ(u[2].MountPoint, "/mnt/my disc");
  EXPECT_EQ(u[2].Source, "/images/a b.iso");
  // Compares addresses: Find points into the table's own list and makes no copy.
  EXPECT_EQ(t.Find(5), &u[2]);
  EXPECT_EQ(t.Version().Major, 3);
  EXPECT_EQ(t.Version().Minor, 20);
}

TEST_F(UnitTableTest, DriveMountFoundBySourceAndDrivesFromSysfsAlone) {
  // No kernel table: sysfs still names the drive; the version falls back to 2.23.
  WriteFile(Sys() + "/block/sr0/dev", "11:0\n");
  // A disk that is no srN drive; it must not add a second unit.
  WriteFile(Sys() + "/block/sda/dev", "8:0\n");
  // Device number 0:99 differs from the drive's 11:0, so the source path alone ties this mount to
  // sr0.
  Stage("", "70 28 0:99 / /media/disc ro - udf " + Dev() + "/sr0 ro\n");
  UnitTable t = Table();
  ASSERT_EQ(t.Units().size(), 1u);
  EXPECT_EQ(t.Units()[0].Device, Dev() + "/sr0");
  EXPECT_EQ(t.Units()[0].MountPoint, "/media/disc");
  EXPECT_EQ(t.Version().Major, 2);
  EXPECT_EQ(t.Version().Minor, 23);
}

TEST_F(UnitTableTest, FuseisoMountsTakeTheirSourceWhenItIsAFile) {
  std::string image = scratch_ / "my image.iso";
  WriteFile(image, "bytes");
  std::string escaped = scratch_.Path() + "/my\\040image.iso";
  Stage("", "80 28 0:60 / /tmp/m\\040one rw - fuse.fuseiso " + escaped + " rw\n"
            // without fsname= the source is only the program's name
            "81 28 0:61 / /tmp/m2 rw - fuse.fuseiso fuseiso rw\n"
            // a source that is a folder is no place to read a medium from
            "82 28 0:62 / /tmp/m3 rw - fuse.fuseiso " + scratch_.Path() + " rw\n");
  UnitTable t = Table();
  ASSERT_EQ(t.Units().size(), 3u);
  EXPECT_EQ(t.Units()[0].MountPoint, "/tmp/m one");
  // Holds only if \040 in the mount's source was turned back into a blank before the file was
  // looked up.
  EXPECT_EQ(t.Units()[0].Source, image);
  EXPECT_EQ(t.Units()[1].Source, "");
  EXPECT_EQ(t.Units()[1].MountPoint, "/tmp/m2");
  EXPECT_EQ(t.Units()[2].Source, "");
}

TEST_F(UnitTableTest, DriveLettersEndAtZ) {
  std::string mounts;
  // The device numbers run from 0:100 to 0:139, all different, so no mount is dropped as a repeat
  // of another.
  for (int i = 0; i < 40; ++i)
    mounts += "9" + std::to_string(i) + " 28 0:" + std::to_string(100 + i) + " / /m" + std::to_string(i) +
              " ro - iso9660 /dev/none ro\n";
  Stage("drive name:\tsr0\n", mounts);
  UnitTable t = Table();
  // Numbers 3 to 25 make 23 units: sr0 takes 3, /m0 takes 4, and so /m21 takes 25; the other 18
  // mounts get none.
  ASSERT_EQ(t.Units().size(), 23u);
  EXPECT_EQ(t.Units().front().Device, Dev() + "/sr0");
  EXPECT_EQ(t.Units().back().Drive, 25);
  EXPECT_EQ(t.Units().back().MountPoint, "/m21");
}

}  // namespace
}  // namespace korvo::linux_pc
