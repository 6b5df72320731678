/*
 * Turns the argument vector into a DriveOptions and holds the help text. One pass from left to
 * right sorts each word into an option, an option's value or a device, and an option that takes
 * the following word moves the index past it. The first bad word ends the pass with a one-line
 * reason. Devices are only collected as strings here, and nothing is opened.
 */
#include "platform/linux/drive_options.h"

#include <stdlib.h>

namespace korvo::linux_pc {

// The defaults 8 and 1 repeat the initial values in DriveOptions by hand, so a change to either
// has to be made in both places.
const char kDriveUsage[] =
    "Usage: korvo-drive [OPTION]... [DEVICE]...\n"
    "Tests optical drives: identity and state, read speed in 16 zones across the disc, access\n"
    "times, unreadable sectors. Without DEVICE every optical drive the kernel knows is tested,\n"
    "one after the other. Reads only: it never writes, never closes a tray, never spins a\n"
    "drive up or down on its own.\n"
    "\n"
    "  --json [FILE]      also write every figure as one JSON document to FILE (which must not\n"
    "                     exist yet), or to standard output when FILE is left out or is -; the\n"
    "                     status lines and the report then go to standard error\n"
    "  --zone-size MIB    how much each zone reads, in MiB (default 8)\n"
    "  --random-start N   start value of the 100 random access positions (default 1)\n"
    "  -h, --help         show this help and exit\n"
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

namespace {

// The first character must be a digit because strtoull would skip blanks and take a sign, turning
// -1 into a huge value. A number too large for it comes back as the type's maximum, which is above
// high and so refused. A null s, an option with no value after it, fails as well. out is written
// only on success.
bool ParseCount(const char* s, uint32_t low, uint32_t high, uint32_t& out) {
  if (s == nullptr || *s < '0' || *s > '9') return false;
  char* end = nullptr;
  unsigned long long v = strtoull(s, &end, 10);
  if (*end != '\0' || v < low || v > high) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

bool ParseDriveOptions(int argc, const char* const* argv, DriveOptions& o, std::string& error) {
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (options_end || a.empty() || a[0] != '-' || a == "-") {
      o.Devices.push_back(a);
    } else if (a == "--") {
      options_end = true;
    } else if (a == "-h" || a == "--help") {
      o.Help = true;
    } else if (a == "--json") {
      o.Json = true;
      // The file is optional: a following word is one unless it is an option or a device.
      if (next != nullptr && (next[0] != '-' || std::string(next) == "-") && !StartsWith(next, "/dev/")) {
        o.JsonPath = next;
        ++i;
      }
    } else if (StartsWith(a, "--json=")) {
      o.Json = true;
      // The 7 is the length of "--json=". The rest is the path even when it begins with - or
      // /dev/, which the two-word form would not take as a file.
      o.JsonPath = a.substr(7);
    } else if (a == "--zone-size" || a == "--random-start") {
      bool zone = a == "--zone-size";
      if (!ParseCount(next, zone ? 1 : 0, zone ? 1024 : 0xFFFFFFFFu, zone ? o.ZoneMib : o.SeekStart)) {
        error = a + (zone ? " wants a whole number of MiB from 1 to 1024" : " wants a whole number");
        return false;
      }
      ++i;
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  // Every spelling of standard output ends as an empty path, the one form CreateJson tests for.
  if (o.JsonPath == "-") o.JsonPath.clear();
  return true;
}

}  // namespace korvo::linux_pc
