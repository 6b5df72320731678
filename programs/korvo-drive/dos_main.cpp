// KDRIVE.EXE, called by the start-up code, with the command tail DOS keeps in the PSP at 80h.
#include "drive/command_line/dos_options.h"
#include "drive/program.h"
#include "platform/dos/drive_host.h"
#include "platform/dos/machine.h"
#include "programs/korvo-drive/conventions.h"

// Copies the command tail out of the PSP, splits it into words and runs the drive program on them
// with the DOS conventions; that program's result is the exit value.
extern "C" int korvo_dos_main() {
  korvo::dos::DosDriveHost host;
  static korvo::drive::DriveEntry entries[korvo::dos::DosDriveHost::kMaxUnits];
  uint16_t psp = korvo_psp_segment();
  uint8_t count = korvo::dos::PeekByte(psp, 0x80);
  // 127 characters from 81h end at FFh, the last byte of the PSP, and fit in tail.
  if (count > 127) count = 127;
  char tail[128];
  for (uint8_t i = 0; i < count; ++i) tail[i] = static_cast<char>(korvo::dos::PeekByte(psp, static_cast<uint16_t>(0x81 + i)));
  char buffer[129];
  const char* words[64];
  int n = korvo::drive::SplitCommandTail(tail, count, buffer, words, 64);
  return korvo::drive::RunDriveProgram(host, korvo::drive::kDosConventions, words, n, entries,
                                       korvo::dos::DosDriveHost::kMaxUnits);
}
