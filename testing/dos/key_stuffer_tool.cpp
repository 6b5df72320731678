// KEYSTUFF.EXE, for the tests under DOSBox: puts the keys of its command line into the BIOS
// keyboard buffer, as if typed; "^" stands for Ctrl-C and "~" for Enter.
#include "platform/dos/machine.h"

extern "C" int korvo_dos_main() {
  uint16_t psp = korvo_psp_segment();
  uint8_t length = korvo::dos::PeekByte(psp, 0x80);
  for (uint16_t i = 0; i < length && i < 127; ++i) {
    uint8_t c = korvo::dos::PeekByte(psp, static_cast<uint16_t>(0x81 + i));
    if (c == ' ' || c == '\r') continue;
    korvo::Regs r;
    r.AX() = 0x0500;
    r.CX() = c == '^' ? 0x2E03 : c == '~' ? 0x1C0D : c;
    korvo::dos::Raise(0x16, r);
  }
  return 0;
}
