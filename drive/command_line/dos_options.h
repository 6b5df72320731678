// korvo-drive's command line as DOS programs take theirs: the command tail in words, the parser
// and its help.
#pragma once

#include <stdint.h>

#include "base/text.h"
#include "drive/record/options.h"
#include "platform/drive_host.h"

namespace korvo::drive {

// Splits the command tail DOS keeps for a program (count bytes, which may end early at a CR)
// into words at blanks and tabs, copied into buffer (at least count + 1 bytes); as many words
// as room at most, how many.
int SplitCommandTail(const char* tail, uint16_t count, char* buffer, const char** words, int room);

// /JSON FILE, /SVG FILE, /ZONE MIB, /RANDOM N, /TIME SECONDS, /SCAN, /?, /H, /VERSION in any
// case, the Unix spellings too, and drives as a letter with a colon, each tested once.
bool ParseDosOptions(const char* const* words, int count, DriveHost& host, DriveOptions& options, Text& error);

// The help, printed for /?.
extern const char kDosUsage[];

}  // namespace korvo::drive
