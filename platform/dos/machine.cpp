#include "platform/dos/machine.h"

namespace korvo::dos {

namespace {
constexpr uint16_t kFailedByHandler = 83;
}

int DosResult(const Regs& regs) {
  int device = korvo_take_device_error();
  if ((regs.Flags & kCarryFlag) == 0) return 0;
  if (regs.A.X == kFailedByHandler && device >= 0) return 150 + device;
  return regs.A.X;
}

Regs DosCall(uint16_t ax) {
  Regs r;
  r.AX() = ax;
  r.DS = DataSegment();
  r.ES = r.DS;
  return r;
}

}  // namespace korvo::dos
