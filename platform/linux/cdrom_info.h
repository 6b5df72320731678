// Linux: the kernel's table of optical drives, /proc/sys/dev/cdrom/info.
#pragma once

#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

namespace korvo::linux_pc {

struct CdromInfo {
  std::vector<std::string> Drives;  // "sr0", "sr1", ... ordered by name and number
  bool HasVersion = false;
  uint8_t Major = 0;  // "cdrom.c 3.20" gives 3 and 20
  uint8_t Minor = 0;
};

// Reads the "Id:" line and the "drive name:" row. Names that are not short and plain
// (letters and digits only) are dropped, so none can lead outside /dev or /sys/block.
CdromInfo ParseCdromInfo(std::string_view text);

// Orders "sr2" before "sr10": the letters first, then the number.
bool DriveNameBefore(const std::string& a, const std::string& b);

}  // namespace korvo::linux_pc
