#include "drive/command_line/dos_options.h"

#include "drive/command_line/option_words.h"

namespace korvo::drive {

namespace {

bool IsDriveLetter(const char* w) {
  uint8_t letter = static_cast<uint8_t>(w[0] & ~0x20);
  return letter >= 'A' && letter <= 'Z' && w[1] == ':' && w[2] == '\0';
}

}  // namespace

const char kDosUsage[] =
    "Usage: KDRIVE [/JSON FILE] [/SCAN] [/ZONE MIB] [/RANDOM N] [/TIME S] [D:]...\n"
    "Tests CD units: read speed in 16 zones across the disc (or the whole disc with\n"
    "/SCAN), access times, burst rate, unreadable sectors, through the CD-ROM\n"
    "extensions.\n"
    "Without a drive every CD unit is tested, one after the other. Reads only: it\n"
    "never writes and never ejects. Beside korvo-drive it lacks, for want of room in\n"
    "its 64 KiB of code, the reading of saved runs (--report, --compare), the\n"
    "picture (--svg: korvo-drive --report FILE --svg draws it from the JSON\n"
    "document), the map and the image of a scan (--map, --image), and exact maps\n"
    "of discs damaged in more than 192 places; and the processor's time (DOS counts\n"
    "none).\n"
    "\n"
    "  /JSON FILE     also write every figure as one JSON document to FILE; a FILE\n"
    "                 that is there is never written over: the document goes to\n"
    "                 FILE-1 and on (also --json)\n"
    "  /SCAN          read every sector, its speed in 256 samples, in place of the\n"
    "                 zones (also --scan)\n"
    "  /ZONE MIB      how much each zone reads, in MiB, 1 to 1024 (default 8;\n"
    "                 --zone-size)\n"
    "  /RANDOM N      start value of the 100 random access positions (default 1;\n"
    "                 --random-start)\n"
    "  /TIME S        the most a drive's test may take, in seconds (default: three\n"
    "                 times what its reading takes, at least a minute; --time-limit)\n"
    "  /?             show this help and exit (also /H, -h, --help)\n"
    "  /VERSION       show the program's name and version and exit (also --version)\n"
    "\n"
    "Exit code: the highest that applies of\n"
    "  0  every drive tested, every sector read\n"
    "  1  every drive tested, some sectors unreadable or not read\n"
    "  2  wrong command line\n"
    "  3  a drive had no disc, its tray open, was not ready, or lost or changed its\n"
    "     disc\n"
    "  4  a drive could not be read (no memory for the read block)\n"
    "  5  no CD unit found, or a drive given is none\n"
    "  6  the JSON file could not be written whole\n"
    "  255  interrupted by Ctrl-C or Ctrl-Break: the report and the file hold what\n"
    "       was measured\n";

namespace {

// An option that takes a value: its DOS name, its Unix one, and what takes the value.
struct ValueOption {
  const char* Dos;
  const char* Unix;
  bool (*Take)(const char* option, const char* value, DriveOptions& o, Text& error);
};

bool RefusePicture(const char*, const char*, DriveOptions&, Text& error) {
  error = "KDRIVE draws no picture: korvo-drive --report FILE --svg PICTURE draws it from its JSON document";
  return false;
}

bool RefuseKeeping(const char*, const char*, DriveOptions&, Text& error) {
  error = "KDRIVE keeps no map and no image: korvo-drive --map and --image on Linux do";
  return false;
}

constexpr ValueOption kValueOptions[] = {
    {"/ZONE", "--zone-size", TakeZoneSize},
    {"/RANDOM", "--random-start", TakeRandomStart},
    {"/TIME", "--time-limit", TakeTimeLimit},
    {"/SVG", "--svg", RefusePicture},
    {"/MAP", "--map", RefuseKeeping},
    {"/IMAGE", "--image", RefuseKeeping},
};

// Whether a is the option, as /NAME (any case) then its value as the next word, or as
// --name with the value after "=" or as the next word.
bool IsValueOption(const ValueOption& option, const char* a, const char*& value) {
  if (SameWordAnyCase(a, option.Dos)) {
    value = nullptr;
    return true;
  }
  return OptionWithValue(a, option.Unix, value, true);
}

bool TakeJson(const char* a, const char* next, DriveOptions& o, Text& error, int& i) {
  const char* value = nullptr;
  if (!SameWordAnyCase(a, "/JSON")) OptionWithValue(a, "--json", value, true);
  if (value == nullptr) {
    if (next == nullptr || next[0] == '/' || next[0] == '-') {
      error = a;
      error.Append(" wants a file name");
      return false;
    }
    value = next;
    ++i;
  }
  o.Json = true;
  o.JsonPath = value;
  return true;
}

// One option word (and its value's word); false with the reason.
bool TakeDosWord(const char* const* words, int count, int& i, DriveOptions& o, Text& error) {
  const char* a = words[i];
  const char* next = i + 1 < count ? words[i + 1] : nullptr;
  const char* value = nullptr;
  if (SameWordAnyCase(a, "/?") || SameWordAnyCase(a, "/H") || SameWordAnyCase(a, "-h") ||
      SameWordAnyCase(a, "--help")) {
    o.Help = true;
    return true;
  }
  if (SameWordAnyCase(a, "/VERSION") || SameWordAnyCase(a, "--version")) {
    o.Version = true;
    return true;
  }
  if (SameWordAnyCase(a, "/SCAN") || SameWordAnyCase(a, "--scan")) {
    o.Scan = true;
    return true;
  }
  if (SameWordAnyCase(a, "/JSON") || OptionWithValue(a, "--json", value, true)) return TakeJson(a, next, o, error, i);
  for (const ValueOption& option : kValueOptions) {
    if (!IsValueOption(option, a, value)) continue;
    if (value == nullptr) {
      value = next;
      ++i;
    }
    return option.Take(a[0] == '/' ? a : option.Unix, value, o, error);
  }
  if (IsDriveLetter(a)) return TakeDevice(a, true, o, error);
  error = "unknown option or drive ";
  error.Append(a);
  return false;
}

}  // namespace

bool ParseDosOptions(const char* const* words, int count, DriveHost&, DriveOptions& o, Text& error) {
  for (int i = 0; i < count; ++i) {
    if (!TakeDosWord(words, count, i, o, error)) return false;
  }
  return true;
}

int SplitCommandTail(const char* tail, uint16_t count, char* buffer, const char** words, int room) {
  int n = 0;
  uint16_t at = 0;
  uint16_t used = 0;
  while (n < room) {
    while (at < count && (tail[at] == ' ' || tail[at] == '\t')) ++at;
    if (at >= count || tail[at] == '\r') break;
    words[n++] = buffer + used;
    while (at < count && tail[at] != ' ' && tail[at] != '\t' && tail[at] != '\r') buffer[used++] = tail[at++];
    buffer[used++] = '\0';
  }
  return n;
}

}  // namespace korvo::drive
