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
  struct Function {
    uint8_t Number;
    uint16_t Ax;
    void (LinuxCdrom::*Answer)(Regs&);
  };
  static const Function kFunctions[];

  void InstallCheck(Regs& regs);
  void DriveLetters(Regs& regs);
  void DriveCheck(Regs& regs);
  void Version(Regs& regs);
  void Abstract(Regs& regs);
  void IoctlRemote(Regs& regs);
  void IoctlRemovable(Regs& regs);

  // The unit that the IOCTL's BL names (1 = A; 0, the current drive, is never a unit).
  const LinuxUnit* IoctlUnit(Regs& regs);

  UnitTable& units_;
  LowMemory& low_;
};

}  // namespace korvo::linux_pc
