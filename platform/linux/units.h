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
  // The mount shows its whole file system, so that no folder of it can be moved outside.
  bool WholeFileSystem = false;
  std::string Source;      // where the medium's bytes can be read: the device or the image file
};

struct DriverVersion {
  uint8_t Major = 0;
  uint8_t Minor = 0;
};

// Roots are injectable so that tests can stage a machine's view in a folder.
class UnitTable {
 public:
  static constexpr uint8_t kFirstDrive = 3;  // D:
  static constexpr uint8_t kLastDrive = 25;  // Z:

  UnitTable(std::string proc_root, std::string sys_root, std::string dev_root);

  // Every unit, in drive order, found at the first call: the optical drives (sr0 first),
  // then the CD and DVD file systems mounted from elsewhere, in mount order.
  const std::vector<LinuxUnit>& Units();
  // The unit of a drive number, or null.
  const LinuxUnit* Find(uint8_t drive);
  // The version the extensions report.
  DriverVersion Version();

 private:
  void Discover();

  std::string proc_;
  std::string sys_;
  std::string dev_;
  bool found_ = false;
  std::vector<LinuxUnit> units_;
  DriverVersion version_;
};

}  // namespace korvo::linux_pc
