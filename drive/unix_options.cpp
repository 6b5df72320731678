// korvo-drive's command line as Unix programs take theirs.
#include "drive/option_words.h"
#include "drive/program.h"

namespace korvo::drive {

// Turns a Unix command line into DriveOptions. ParseUnixOptions goes through the words once, left
// to right, taking the file name of --json itself and leaving devices and numeric values to the
// Take helpers. The first word refused ends the parse. kUnixConventions bundles the parser with
// this help text and the program's messages, so that a caller reaches them through one record.
const char kUnixUsage[] =
    "Usage: korvo-drive [OPTION]... [DEVICE]...\n"
    "Tests optical drives: identity and state, read speed in 16 zones across the\n"
    "disc, access times, unreadable sectors. Without DEVICE every optical drive the\n"
    "kernel knows is tested, one after the other. Reads only: it never writes, never\n"
    "closes a tray, never spins a drive up or down on its own.\n"
    "\n"
    "  --json [FILE]      also write every figure as one JSON document to FILE\n"
    "                     (which must not exist yet), or to standard output when\n"
    "                     FILE is left out or is -; the status lines and the\n"
    "                     report then go to standard error\n"
    "  --zone-size MIB    how much each zone reads, in MiB (default 8)\n"
    "  --random-start N   start value of the 100 random access positions (default 1)\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the program's name and version and exit\n"
    "\n"
    "Opening a drive needs read access to its device: be in the group that owns it (usually\n"
    "cdrom). Without it korvo-drive says so and shows what sysfs and udev know.\n"
    "\n"
    "Exit status: the highest that applies of\n"
    "  0  every drive tested, every sector read\n"
    "  1  every drive tested, some sectors unreadable\n"
    "  2  wrong command line\n"
    "  3  a drive had no disc, its tray open, was not ready, or lost its disc during the test\n"
    "  4  a drive could not be opened (permissions)\n"
    "  5  no optical drive found, or a DEVICE is not one\n"
    "  6  the JSON file could not be written\n"
    "  255  interrupted by Ctrl-C\n";

// On false, o may already hold what earlier words set, so only a true return makes it complete.
// Help and Version do not stop the loop: --help followed by an unknown option still fails.
bool ParseUnixOptions(const char* const* words, int count, DriveOptions& o, Text& error) {
  bool options_end = false;
  for (int i = 0; i < count; ++i) {
    const char* a = words[i];
    const char* next = i + 1 < count ? words[i + 1] : nullptr;
    bool ok = true;
    if (options_end || a[0] != '-' || SameWord(a, "-")) {
      ok = TakeDevice(a, false, o, error);
    } else if (SameWord(a, "--")) {
      options_end = true;
    } else if (SameWord(a, "-h") || SameWord(a, "--help")) {
      o.Help = true;
    } else if (SameWord(a, "--version")) {
      o.Version = true;
    } else if (SameWord(a, "--json")) {
      o.Json = true;
      // The file is optional: a following word is one unless it is an option or a device.
      if (next != nullptr && (next[0] != '-' || SameWord(next, "-")) && !StartsWith(next, "/dev/")) {
        // With --json out.json the file is taken here, while --json /dev/sr0 leaves the drive for
        // the next turn of the loop. The path points into words and is not copied.
        o.JsonPath = next;
        ++i;
      }
    } else if (StartsWith(a, "--json=")) {
      o.Json = true;
      o.JsonPath = a + 7;
    } else if (SameWord(a, "--zone-size")) {
      ok = TakeZoneSize(a, next, o, error);
      // The value belongs to the option: without this step the 8 of --zone-size 8 would come round
      // again as a device.
      ++i;
    } else if (SameWord(a, "--random-start")) {
      ok = TakeRandomStart(a, next, o, error);
      ++i;
    } else {
      error = "unknown option ";
      error.Append(a);
      ok = false;
    }
    if (!ok) return false;
  }
  // An empty --json= and a dash both end as null while Json stays true, so standard output has one
  // form only.
  if (o.JsonPath != nullptr && (o.JsonPath[0] == '\0' || SameWord(o.JsonPath, "-"))) o.JsonPath = nullptr;
  return true;
}

const Conventions kUnixConventions = {ParseUnixOptions, kUnixUsage, "korvo-drive", "Try 'korvo-drive --help'.",
                                      "no optical drive found", &kUtf8Glyphs};

}  // namespace korvo::drive
