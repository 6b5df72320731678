// korvo-drive's command line, as Unix programs take theirs or as DOS programs do: one record of
// what it asks, the two ways to read it, and the help of each.
#pragma once

#include <stdint.h>

#include "base/text.h"
#include "platform/drive_host.h"

namespace korvo::drive {

constexpr uint8_t kMaxNamedDrives = 16;

struct DriveOptions {
  bool Help = false;
  bool Version = false;
  bool Json = false;
  const char* JsonPath = nullptr;  // null: standard output
  uint32_t ZoneMib = 8;
  uint32_t SeekStart = 1;
  bool Scan = false;              // every sector, in place of the zones
  uint32_t TimeLimitSeconds = 0;  // 0: the default limit
  const char* PicturePath = nullptr;  // the picture's file, null for none
  // A saved run's document read again (--report), or two side by side (--compare).
  uint8_t SavedCount = 0;
  const char* Saved[2] = {};
  bool Compare = false;
  bool Measuring = false;   // an option of a drive test was given: --scan, --zone-size, ...
  uint8_t DeviceCount = 0;  // 0: every drive of the machine
  const char* Devices[kMaxNamedDrives] = {};
};

// The words after the program's name, as Unix programs take them: --json [FILE],
// --zone-size MIB, --random-start N, --time-limit SECONDS, --svg FILE, --report FILE (each
// value also after "="), --compare A B, --scan, -h, --help, --version, and -- before names
// that look like options; every other word names a device, each tested once. The word after
// --json is its FILE unless it begins with "-" or names a drive (host.NamesDrive);
// --json=FILE takes any FILE. --report and --compare read saved runs and take none of the
// options of a test. False with a one-line reason for a command line that makes no sense. The
// options point into words.
bool ParseUnixOptions(const char* const* words, int count, DriveHost& host, DriveOptions& options, Text& error);
// As DOS programs take them: /JSON FILE, /SVG FILE, /ZONE MIB, /RANDOM N, /TIME SECONDS, /SCAN,
// /?, /H, /VERSION in any case, the Unix spellings too, and drives as a letter with a colon, each
// tested once.
bool ParseDosOptions(const char* const* words, int count, DriveHost& host, DriveOptions& options, Text& error);

// Splits the command tail DOS keeps for a program (count bytes, which may end early at a CR)
// into words at blanks and tabs, copied into buffer (at least count + 1 bytes); as many words
// as room at most, how many.
int SplitCommandTail(const char* tail, uint16_t count, char* buffer, const char** words, int room);

// The help of each, printed for --help or /?.
extern const char kUnixUsage[];
extern const char kDosUsage[];

}  // namespace korvo::drive
