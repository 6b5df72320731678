// Linux: korvo's entry. It takes no arguments and reads no settings.
#include "platform/linux/linux_platform.h"
#include "run/run.h"

int main() {
  static korvo::linux_pc::LinuxPlatform pc;
  korvo::RunKorvo(pc);
  return 0;
}
