/*
 * Builds the platform's services and gives Ctrl-C and Abandon the same file cleanup.
 */
#include "platform/linux/linux_platform.h"

namespace korvo::linux_pc {

LinuxPlatform::LinuxPlatform(const LinuxRoots& roots, int input_fd, int output_fd)
    : LinuxConsoleServices(input_fd, output_fd),
      units_(roots.Proc, roots.Sys, roots.Dev),
      files_(units_),
      cdrom_(units_, low_) {
  console_.OnBreak([this] { files_.Emergency(); });
}

void LinuxPlatform::Abandon(uint8_t code) {
  // Comes first because Exit does not return here.
  files_.Emergency();
  console_.Exit(code);
}

}  // namespace korvo::linux_pc
