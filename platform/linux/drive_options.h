// Linux: korvo-drive's command line.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace korvo::linux_pc {

struct DriveOptions {
  bool Help = false;
  bool Json = false;
  std::string JsonPath;  // empty: standard output
  uint32_t ZoneMib = 8;
  uint32_t SeekStart = 1;
  std::vector<std::string> Devices;
};

// False with a one-line reason for a command line that makes no sense.
bool ParseDriveOptions(int argc, const char* const* argv, DriveOptions& options, std::string& error);

extern const char kDriveUsage[];

}  // namespace korvo::linux_pc
