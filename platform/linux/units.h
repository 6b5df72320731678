// Linux: the CD units of this machine, found once from /proc, /sys and /dev.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace korvo::linux_pc {

struct LinuxUnit {
  uint8_t Drive = 0;       // 3 = D:
  std::string Device;      // /dev/srN for an optical drive, empty for a mounted image
  std::string MountPoint;  // where its medium is mounted, empty when it is not
  std::string Source;      // where the medium's bytes can be read: the device or the image file
};

// Roots are injectable so that tests can stage a machine's view in a folder.
class UnitTable {
 public:
  UnitTable(std::string proc_root, std::string sys_root, std::string dev_root);

  // Every unit, in drive order, found at the first call.
  const std::vector<LinuxUnit>& Units();
  // The unit of a drive number, or null.
  const LinuxUnit* Find(uint8_t drive);

 private:
  void Discover();

  std::string proc_;
  std::string sys_;
  std::string dev_;
  bool found_ = false;
  std::vector<LinuxUnit> units_;
};

}  // namespace korvo::linux_pc
