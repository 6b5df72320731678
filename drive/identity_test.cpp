/*
 * Checks how DriveName joins vendor, model and revision with single blanks: an empty field leaves
 * no stray blank, and a vendor that the model already begins with, as in "QEMU DVD-ROM", does not
 * appear twice.
 */
#include "drive/identity.h"

#include <gtest/gtest.h>

#include <string>

namespace korvo::drive {
namespace {

TEST(DriveNameTest, LeavesOutAVendorTheModelRepeats) {
  struct Case {
    const char* vendor;
    const char* model;
    const char* revision;
    const char* name;
  } cases[] = {
      {"QEMU", "QEMU DVD-ROM", "2.5+", "QEMU DVD-ROM 2.5+"},  // QEMU's sysfs fields
      {"HL-DT-ST", "DVDRAM GH24NSD1", "LG00", "HL-DT-ST DVDRAM GH24NSD1 LG00"},
      {"", "DVD-ROM", "", "DVD-ROM"},
      {"ASUS", "", "1.00", "ASUS 1.00"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    Identity id;
    id.Vendor = c.vendor;
    id.Model = c.model;
    id.Revision = c.revision;
    EXPECT_EQ(std::string(DriveName(id).CStr()), c.name);
  }
}

}  // namespace
}  // namespace korvo::drive
