#include "platform/linux/cdrom.h"

namespace korvo::linux_pc {

void LinuxCdrom::Call(uint8_t, Regs&) {}

}  // namespace korvo::linux_pc
