/*
 * Lays out sysfs and udev files in a scratch folder to check the drive identity read from them,
 * then checks the udev property lookup on a record held in a string.
 */
#include "platform/linux/drive_sysfs.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/linux/staged_machine.h"

namespace korvo::linux_pc {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

TEST(DriveSysfsTest, IdentityFromSysfsTrimmedAndTheLabelFromUdev) {
  ScratchDir scratch;
  DriveRoots roots;
  roots.Sys = scratch / "sys";
  roots.Udev = scratch / "udev";
  std::string dev = roots.Sys + "/dev/block/11:0";
  WriteFile(dev + "/dev", "11:0\n");
  WriteFile(dev + "/device/vendor", "QEMU    \n");
  WriteFile(dev + "/device/model", "QEMU DVD-ROM    \n");
  WriteFile(dev + "/device/rev", "2.5+\n");
  // SCSI peripheral type 5 is a CD/DVD device; the 0 written for 8:0 below is a disk.
  WriteFile(dev + "/device/type", "5\n");
  WriteFile(roots.Udev + "/b11:0", "S:cdrom\nE:ID_CDROM=1\nE:ID_FS_LABEL=KORVO_DISC\nE:ID_FS_TYPE=iso9660\n");
  drive::Identity id;
  ASSERT_TRUE(ReadSysfsIdentity(roots, 11, 0, id));
  EXPECT_EQ(std::string(id.Vendor.CStr()), "QEMU");
  EXPECT_EQ(std::string(id.Model.CStr()), "QEMU DVD-ROM");
  EXPECT_EQ(std::string(id.Revision.CStr()), "2.5+");
  EXPECT_EQ(std::string(id.Label.CStr()), "KORVO_DISC");
  drive::Identity none;
  EXPECT_FALSE(ReadSysfsIdentity(roots, 11, 1, none)) << "no such block device";
  std::string disk = roots.Sys + "/dev/block/8:0";
  WriteFile(disk + "/dev", "8:0\n");
  WriteFile(disk + "/device/type", "0\n");
  EXPECT_FALSE(ReadSysfsIdentity(roots, 8, 0, none)) << "a disk is no optical drive";
}

TEST(DriveSysfsTest, UdevPropertyReadsOnlyWholeKeysOfPropertyLines) {
  // The longer key comes first and the S: line repeats the wanted key, so matching a prefix or
  // ignoring the line's type would give a wrong value.
  const std::string record = "E:ID_FS_LABEL_ENC=A\\x20B\nS:ID_FS_LABEL=no\nE:ID_FS_LABEL=A B\nE:EMPTY=\n";
  EXPECT_EQ(UdevProperty(record, "ID_FS_LABEL"), "A B");
  EXPECT_EQ(UdevProperty(record, "ID_FS_LABEL_ENC"), "A\\x20B");
  EXPECT_EQ(UdevProperty(record, "EMPTY"), "");
  // An absent key reads the same as an empty one.
  EXPECT_EQ(UdevProperty(record, "ID_FS"), "");
  // The last line needs no newline.
  EXPECT_EQ(UdevProperty("E:LAST=x", "LAST"), "x");
}

}  // namespace
}  // namespace korvo::linux_pc
