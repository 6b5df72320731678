// Linux: the CD-ROM extensions and the device IOCTL, answered for this machine's CD units.
#pragma once

#include <stdint.h>

#include "platform/regs.h"
#include "platform/linux/units.h"

namespace korvo::linux_pc {

class LinuxCdrom {
 public:
  LinuxCdrom(UnitTable& units, LowMemory& low) : units_(units), low_(low) {}

  // Sets only the registers that the call sets on DOS; anything else is left as it was.
  void Call(uint8_t number, Regs& regs);

 private:
  UnitTable& units_;
  LowMemory& low_;
};

}  // namespace korvo::linux_pc
