// KORVO.EXE, called by the start-up code. It takes no arguments and reads no settings.
#include "platform/dos/dos_platform.h"
#include "run/run.h"

extern "C" int korvo_dos_main() {
  korvo::dos::DosPlatform pc;
  korvo::RunKorvo(pc);
  return 0;
}
