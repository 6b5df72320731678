// korvo-drive from its command line to its exit code: each drive tested in turn over its
// platform's host, then the report and the document.
#pragma once

#include <stdint.h>

#include "drive/findings/document.h"
#include "drive/findings/report.h"
#include "drive/reading/surface.h"
#include "drive/record/entry.h"
#include "drive/record/options.h"
#include "platform/drive_host.h"

namespace korvo::drive {

// How the system's programs are called and speak: the command line and its help, the
// program's name in its own messages, the characters its screen takes. Each program puts its
// system's together (programs/korvo-drive/).
struct Conventions {
  bool (*Parse)(const char* const* words, int count, DriveHost& host, DriveOptions& options, Text& error);
  const char* Usage;
  const char* Program;   // "korvo-drive": what starts the program's own messages
  const char* UsageLine;  // after a wrong command line: "Usage: korvo-drive [OPTION]... [DEVICE]...", or null
  const char* HelpHint;   // "Try 'korvo-drive --help'."
  const char* NoDrive;   // the status line of a machine without drives
  ReportStyle Style;
  // Saved runs read again (--report, --compare), where the system offers it: the exit code.
  uint8_t (*Replay)(DriveHost& host, const char* program, const ReportStyle& style, const DriveOptions& options,
                    DriveEntry* entries, uint8_t room);
  // The run drawn as an SVG picture (--svg), where the system has room for it.
  void (*Draw)(Sink& out, const RunFacts& facts, const DriveEntry* entries, uint8_t count);
};

// words: the command line after the program's name. entries: the findings of as many drives as
// room; drives beyond them, or beyond kMostDrives, are not tested. Saved runs are read into
// halves of it, each of kMostDrives where room holds twice that. An interrupt ends the test
// under way: the report and the document then hold what was measured. Ends the program
// through the host and returns the exit code it ended with.
// keeper: where a scan's map and image are kept (--map, --image), null where the system keeps
// none.
uint8_t RunDriveProgram(DriveHost& host, const Conventions& ways, const char* const* words, int count,
                        DriveEntry* entries, uint8_t room, ReadKeeper* keeper = nullptr);

}  // namespace korvo::drive
