// Linux: korvo-drive from its command line to its exit code.
#pragma once

#include "platform/linux/drive_sysfs.h"

namespace korvo::linux_pc {

// Tests the drives, writes the report and the JSON document, and ends the process.
int RunKorvoDrive(int argc, const char* const* argv, const DriveRoots& roots = DriveRoots());

}  // namespace korvo::linux_pc
