/*
 * Turns the carry flag and AX of a DOS call into one result code, and prepares register records
 * for new calls.
 */
#include "platform/dos/machine.h"

namespace korvo::dos {

namespace {
constexpr uint16_t kFailedByHandler = 83;
}

int DosResult(const Regs& regs) { return DosAnswer((regs.Flags & kCarryFlag) != 0, regs.A.X); }

int DosFailure(bool carry, uint16_t ax) {
  // Taken even on success, so that a stale device error cannot colour a later failure.
  int device = korvo_take_device_error();
  if (!carry) return 0;
  if (ax == kFailedByHandler && device >= 0) return 150 + device;
  return ax;
}

Regs DosCall(uint16_t ax) {
  Regs r;
  r.AX() = ax;
  r.DS = DataSegment();
  r.ES = r.DS;
  return r;
}

}  // namespace korvo::dos
