// SCRDUMP.EXE, for the tests under DOSBox: writes the text screen (B800:0000, 80 x 25 cells of
// character and attribute) to SCREEN.BIN in the current folder.
#include "platform/dos/machine.h"

extern "C" int korvo_dos_main() {
  static const char kName[] = "SCREEN.BIN";
  korvo::Regs r = korvo::dos::DosCall(0x3C00);
  r.CX() = 0;
  r.DX() = korvo::dos::Near(kName);
  korvo::dos::Raise(0x21, r);
  if ((r.Flags & korvo::kCarryFlag) != 0) return 1;
  uint16_t handle = r.AX();
  r = korvo::dos::DosCall(0x4000);
  r.BX() = handle;
  r.CX() = 4000;
  r.DS = 0xB800;
  r.DX() = 0;
  korvo::dos::Raise(0x21, r);
  bool written = (r.Flags & korvo::kCarryFlag) == 0 && r.AX() == 4000;
  r = korvo::dos::DosCall(0x3E00);
  r.BX() = handle;
  korvo::dos::Raise(0x21, r);
  return written ? 0 : 1;
}
