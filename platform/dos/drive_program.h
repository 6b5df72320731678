// DOS: KDRIVE.EXE, the drive test of korvo-drive on the CD units of the CD-ROM extensions,
// from its command tail to its exit code.
#pragma once

#include <stdint.h>

namespace korvo::dos {

// Tests the units, shows the report, writes the JSON document, and ends the program.
uint8_t RunDriveTest(const char* tail, uint16_t count);

}  // namespace korvo::dos
