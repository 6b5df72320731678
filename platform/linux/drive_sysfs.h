// Linux: what sysfs and udev's database tell about an optical drive without opening it.
#pragma once

#include <string>
#include <vector>

#include "platform/drive_host.h"

namespace korvo::linux_pc {

struct DriveRoots {
  std::string Proc = "/proc";
  std::string Sys = "/sys";
  std::string Dev = "/dev";
  std::string Udev = "/run/udev/data";
};

// The optical drives the kernel knows, as device paths ("/dev/sr0", ...), sr0 first.
std::vector<std::string> ListOpticalDrives(const DriveRoots& roots);

// Vendor, model and revision of the block device numbered major:minor, from sysfs (trimmed),
// and the disc's label from udev's record of the device (ID_FS_LABEL). False when sysfs has
// no such device or it is no optical drive (its SCSI type is not 5).
bool ReadSysfsIdentity(const DriveRoots& roots, unsigned major, unsigned minor, drive::Identity& id);

// The value of KEY in a udev database record ("E:KEY=value" lines), empty when absent.
std::string UdevProperty(const std::string& record, const std::string& key);

}  // namespace korvo::linux_pc
