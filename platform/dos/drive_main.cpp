// DOS: KDRIVE.EXE's entry, called by the start-up code, with the command tail from the PSP.
#include "platform/dos/drive_program.h"
#include "platform/dos/machine.h"

extern "C" int korvo_dos_main() {
  uint16_t psp = korvo_psp_segment();
  uint8_t count = korvo::dos::PeekByte(psp, 0x80);
  if (count > 127) count = 127;
  char tail[128];
  for (uint8_t i = 0; i < count; ++i) tail[i] = static_cast<char>(korvo::dos::PeekByte(psp, static_cast<uint16_t>(0x81 + i)));
  return korvo::dos::RunDriveTest(tail, count);
}
