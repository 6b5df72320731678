// korvo-drive's command line as Unix programs take theirs, through glibc's getopt_long: the
// parser and its help.
#pragma once

#include "base/text.h"
#include "drive/record/options.h"
#include "platform/drive_host.h"

namespace korvo::drive {

// The words after the program's name, as getopt_long reads them: --json [FILE], --zone-size
// MIB, --random-start N, --time-limit SECONDS, --svg FILE, --report FILE (each value also after
// "="), --compare A B, --scan, -h, --help, --version, each long one also by any beginning that
// is no other's, and -- before names that look like options; every other word names a
// device, each tested once, in the order given. The word after --json is its FILE unless it
// begins with "-" or names a drive (host.NamesDrive); --json=FILE takes any FILE. --report and
// --compare read saved runs and take none of the options of a test. False with a one-line
// reason for a command line that makes no sense. The options point into words.
bool ParseUnixOptions(const char* const* words, int count, DriveHost& host, DriveOptions& options, Text& error);

// The help, printed for --help.
extern const char kUnixUsage[];

}  // namespace korvo::drive
