// korvo-drive's command line as DOS programs take theirs.
#include "drive/option_words.h"
#include "drive/program.h"

namespace korvo::drive {

namespace {

// Code page 437 has no eighth blocks: dots and dashes, then the three shades. Not the full
// block, which marks the status lines and which plain output therefore leaves out.
const SparkGlyphs kCodePage437Glyphs = {{"_", ".", ":", "-", "=", "\xB0", "\xB1", "\xB2"}, " "};

// Clearing bit 0x20 folds lower case to upper: 'd' is 0x64 and becomes 0x44, 'D'. The checks run
// left to right and stop at the end of a short word, so an empty word is not read beyond its
// terminator. "D:\" is no drive letter.
bool IsDriveLetter(const char* w) {
  uint8_t letter = static_cast<uint8_t>(w[0] & ~0x20);
  return letter >= 'A' && letter <= 'Z' && w[1] == ':' && w[2] == '\0';
}

}  // namespace

const char kDosUsage[] =
    "Usage: KDRIVE [/JSON FILE] [/ZONE MIB] [/RANDOM N] [D: ...]\n"
    "Tests CD units: read speed in 16 zones across the disc, access times,\n"
    "unreadable sectors, through the CD-ROM extensions. Without a drive every CD\n"
    "unit is tested, one after the other. Reads only: it never writes and never\n"
    "ejects.\n"
    "\n"
    "  /JSON FILE   also write every figure as one JSON document to FILE, which must\n"
    "               not exist yet (also --json FILE)\n"
    "  /ZONE MIB    how much each zone reads, in MiB, 1 to 1024 (default 8; --zone-size)\n"
    "  /RANDOM N    start value of the 100 random access positions (default 1;\n"
    "               --random-start)\n"
    "  /?           show this help and exit (also /H, -h, --help)\n"
    "  /VERSION     show the program's name and version and exit (also --version)\n"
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

// Expects only the arguments, without the program's name, as the first word is already parsed as
// an option. Help and version just set a flag; parsing goes on, so a wrong word after /? still
// fails.
bool ParseDosOptions(const char* const* words, int count, DriveOptions& o, Text& error) {
  for (int i = 0; i < count; ++i) {
    const char* a = words[i];
    const char* next = i + 1 < count ? words[i + 1] : nullptr;
    bool ok = true;
    if (SameWordAnyCase(a, "/?") || SameWordAnyCase(a, "/H") || SameWordAnyCase(a, "-h") ||
        SameWordAnyCase(a, "--help")) {
      o.Help = true;
    } else if (SameWordAnyCase(a, "/VERSION") || SameWordAnyCase(a, "--version")) {
      o.Version = true;
    } else if (SameWordAnyCase(a, "/JSON") || SameWordAnyCase(a, "--json")) {
      // A word that looks like an option is not taken as the file name, so "/JSON /ZONE 8" reports
      // the missing name instead of writing to a file called /ZONE.
      if (next == nullptr || next[0] == '/' || next[0] == '-') {
        error = a;
        error.Append(" wants a file name");
        return false;
      }
      o.Json = true;
      o.JsonPath = next;
      ++i;
    } else if (SameWordAnyCase(a, "/ZONE") || SameWordAnyCase(a, "--zone-size")) {
      // next is null when the option is the last word, and is passed on as it is. The step over
      // the value happens even on failure, which does no harm because the loop is then left.
      ok = TakeZoneSize(a, next, o, error);
      ++i;
    } else if (SameWordAnyCase(a, "/RANDOM") || SameWordAnyCase(a, "--random-start")) {
      ok = TakeRandomStart(a, next, o, error);
      ++i;
    } else if (IsDriveLetter(a)) {
      ok = TakeDevice(a, true, o, error);
    } else {
      error = "unknown option or drive ";
      error.Append(a);
      ok = false;
    }
    if (!ok) return false;
  }
  return true;
}

// Splits at spaces and tabs, without regard to quotes, and ends at count or a carriage return. The
// words point into buffer, which must outlive them and needs at most count + 1 bytes: " /ZONE 16"
// has 9 characters and fills 9, terminators included.
int SplitCommandTail(const char* tail, uint16_t count, char* buffer, const char** words, int capacity) {
  int n = 0;
  uint16_t at = 0;
  uint16_t used = 0;
  // Words beyond capacity are dropped without notice; the caller sees only a result equal to
  // capacity.
  while (n < capacity) {
    while (at < count && (tail[at] == ' ' || tail[at] == '\t')) ++at;
    // Tested after the blanks are skipped, so trailing blanks do not produce an empty word.
    if (at >= count || tail[at] == '\r') break;
    words[n++] = buffer + used;
    while (at < count && tail[at] != ' ' && tail[at] != '\t' && tail[at] != '\r') buffer[used++] = tail[at++];
    buffer[used++] = '\0';
  }
  return n;
}

const Conventions kDosConventions = {ParseDosOptions, kDosUsage, "KDRIVE", "Try 'KDRIVE /?'.", "no CD unit found",
                                     &kCodePage437Glyphs};

}  // namespace korvo::drive
