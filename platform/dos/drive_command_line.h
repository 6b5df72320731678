// DOS: KDRIVE.EXE's command line, the tail that DOS keeps in the program's PSP at 80h.
#pragma once

#include <stdint.h>

#include "platform/text.h"

namespace korvo::dos {

struct DriveCommand {
  bool Help = false;
  Text JsonPath;  // empty: no JSON document
  uint32_t ZoneMib = 8;
  uint32_t SeekStart = 1;
  uint8_t UnitCount = 0;  // 0: every CD unit of the extensions
  uint8_t Units[26] = {};  // drive numbers, 0 = A:
};

// Options as DOS writes them (/JSON FILE, /ZONE MIB, /RANDOM N, /?) or as korvo-drive does
// (--json FILE, --zone-size MIB, --random-start N, -h, --help), in any case; the drives as
// letters with a colon ("D:"). count bytes of tail, which may end early at a CR. False with a
// one-line reason for a command line that makes no sense.
bool ParseDriveCommand(const char* tail, uint16_t count, DriveCommand& command, Text& error);

extern const char kDriveCommandUsage[];

}  // namespace korvo::dos
