/*
 * Joins the services into one platform and forwards calls to them. A break and Abandon both run
 * files_.Emergency; in Abandon it must precede console_.Exit, which does not return.
 */
#include "platform/linux/linux_platform.h"

#include "platform/linux/clock.h"

namespace korvo::linux_pc {

LinuxPlatform::LinuxPlatform(const LinuxRoots& roots, int input_fd, int output_fd)
    : units_(roots.Proc, roots.Sys, roots.Dev),
      console_(input_fd, output_fd),
      files_(units_),
      cdrom_(units_, low_) {
  console_.OnBreak([this] { files_.Emergency(); });
}

void LinuxPlatform::Exit(uint8_t code) { console_.Exit(code); }

void LinuxPlatform::Abandon(uint8_t code) {
  files_.Emergency();
  console_.Exit(code);
}

TimeOfDay LinuxPlatform::ReadTime() { return LocalTime(); }
Date LinuxPlatform::ReadDate() { return LocalDate(); }

}  // namespace korvo::linux_pc
