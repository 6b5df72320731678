// Linux: the CD-ROM extensions and the device IOCTL, answered for this machine's CD units.
#pragma once

#include <stdint.h>

#include <map>

#include "platform/regs.h"
#include "base/text.h"
#include "platform/linux/units.h"

namespace korvo::linux_pc {

class LinuxCdrom {
 public:
  LinuxCdrom(UnitTable& units, LowMemory& low) : units_(units), low_(low) {}

  LinuxCdrom(const LinuxCdrom&) = delete;
  LinuxCdrom& operator=(const LinuxCdrom&) = delete;
  ~LinuxCdrom();

  // Sets only the registers that the call sets on DOS; anything else is left as it was.
  void Call(uint8_t number, Regs& regs);

  // 0, or 152 when the drive of the unit reports no disc, an open tray or not ready. An image
  // and a drive that cannot be asked give 0: their operations' own codes tell.
  int MediumStatus(uint8_t drive);
  // Why the unit's medium cannot be read, or be read whole, for the screen; empty when nothing
  // stands in the way.
  Text Remark(uint8_t drive);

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

  // The drive's descriptor for its status, opened once (O_NONBLOCK); -1 when it cannot be.
  int StatusDescriptor(const LinuxUnit& unit, int& open_error);

  UnitTable& units_;
  LowMemory& low_;
  std::map<uint8_t, int> status_fds_;
  std::map<uint8_t, int> open_errors_;
};

}  // namespace korvo::linux_pc
