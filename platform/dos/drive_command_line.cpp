/*
 * Turns the command tail into a DriveCommand, word by word. ParseDriveCommand draws words from a
 * Words reader, and an option with a value draws the following word itself, so the two must be
 * separated by a blank or tab. The first bad word ends the parse with a message in error, while
 * fields set before it stay set. Options not given leave their fields as the caller had them.
 */
#include "platform/dos/drive_command_line.h"

namespace korvo::dos {

const char kDriveCommandUsage[] =
    "Usage: KDRIVE [/JSON FILE] [/ZONE MIB] [/RANDOM N] [D: ...]\n"
    "Tests CD units: read speed in 16 zones across the disc, access times, unreadable\n"
    "sectors, through the CD-ROM extensions. Without a drive every CD unit is tested, one\n"
    "after the other. Reads only: it never writes and never ejects.\n"
    "\n"
    "  /JSON FILE   also write every figure as one JSON document to FILE, which must not\n"
    "               exist yet (also --json FILE)\n"
    "  /ZONE MIB    how much each zone reads, in MiB, 1 to 1024 (default 8; --zone-size)\n"
    "  /RANDOM N    start value of the 100 random access positions (default 1;\n"
    "               --random-start)\n"
    "  /?           show this help and exit (also /H, -h, --help)\n"
    "\n"
    "Exit code: the highest that applies of\n"
    "  0  every drive tested, every sector read\n"
    "  1  every drive tested, some sectors unreadable\n"
    "  2  wrong command line\n"
    "  3  a drive had no disc, its tray open, was not ready, or lost its disc during the test\n"
    "  4  a drive could not be read (no memory for the read block)\n"
    "  5  no CD unit found, or a drive given is none\n"
    "  6  the JSON file could not be written\n"
    "  255  interrupted by Ctrl-C\n";

namespace {

uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

bool Is(const Text& word, const char* name) {
  Text n(name);
  return word.SameIgnoringCase(n);
}

// Ten digits are enough for 4294967295, and the 64-bit sum holds any ten digits, so 9999999999 is
// compared with high at its true value instead of wrapping. On failure out is untouched.
bool ParseCount(const Text& s, uint32_t low, uint32_t high, uint32_t& out) {
  if (s.Empty() || s.Length() > 10) return false;
  uint64_t v = 0;
  for (uint16_t i = 0; i < s.Length(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  if (v < low || v > high) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

// The words of the tail, split at blanks and tabs.
class Words {
 public:
  Words(const char* tail, uint16_t count) : tail_(tail), count_(count) {}
  bool Next(Text& word) {
    word.Clear();
    while (at_ < count_ && (tail_[at_] == ' ' || tail_[at_] == '\t')) ++at_;
    // A carriage return ends the tail even when count_ reaches further; at_ stays on it, so later
    // calls return false too.
    if (at_ >= count_ || tail_[at_] == '\r') return false;
    while (at_ < count_ && tail_[at_] != ' ' && tail_[at_] != '\t' && tail_[at_] != '\r') {
      word.AppendChar(static_cast<uint8_t>(tail_[at_++]));
    }
    return true;
  }

 private:
  const char* tail_;
  uint16_t count_;
  uint16_t at_ = 0;
};

}  // namespace

bool ParseDriveCommand(const char* tail, uint16_t count, DriveCommand& o, Text& error) {
  Words words(tail, count);
  Text a;
  Text value;
  while (words.Next(a)) {
    if (Is(a, "/?") || Is(a, "/H") || Is(a, "-h") || Is(a, "--help")) {
      // Parsing goes on after a help option, so a bad word later in the line still fails the whole
      // command.
      o.Help = true;
    } else if (Is(a, "/JSON") || Is(a, "--json")) {
      // The test for a missing word comes first, so value[0] is read only when there is a word. A
      // leading / or - counts as a forgotten name: /JSON /ZONE 8 fails here instead of taking
      // /ZONE as the file.
      if (!words.Next(value) || value[0] == '/' || value[0] == '-') {
        error = a;
        error.Append(" wants a file name");
        return false;
      }
      o.JsonPath = value;
    } else if (Is(a, "/ZONE") || Is(a, "--zone-size")) {
      if (!words.Next(value) || !ParseCount(value, 1, 1024, o.ZoneMib)) {
        error = a;
        error.Append(" wants a whole number of MiB from 1 to 1024");
        return false;
      }
    } else if (Is(a, "/RANDOM") || Is(a, "--random-start")) {
      if (!words.Next(value) || !ParseCount(value, 0, 0xFFFFFFFFu, o.SeekStart)) {
        error = a;
        error.Append(" wants a whole number");
        return false;
      }
    } else if (a.Length() == 2 && a[1] == ':' && Upper(a[0]) >= 'A' && Upper(a[0]) <= 'Z') {
      uint8_t unit = static_cast<uint8_t>(Upper(a[0]) - 'A');
      bool known = false;
      // A drive given twice is kept once, in the place of its first mention: C: d: c: gives units
      // 2 and 3. Starting from an empty list, Units therefore needs room for at most 26 entries.
      for (uint8_t i = 0; i < o.UnitCount; ++i) known = known || o.Units[i] == unit;
      if (!known) o.Units[o.UnitCount++] = unit;
    } else {
      error = "unknown option or drive ";
      error.Append(a);
      return false;
    }
  }
  return true;
}

}  // namespace korvo::dos
