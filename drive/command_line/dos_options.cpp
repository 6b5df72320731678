/*
 * Turns the DOS command tail into DriveOptions. SplitCommandTail cuts the tail into words in the
 * caller's buffer, and ParseDosOptions passes them in order to TakeDosWord, which tries the
 * options KDRIVE lacks, then the shared option table, then a drive letter. The first word that
 * fits none of them, or has a bad value, ends the parse with its reason in error. Checking a value
 * is left to the Take function of its row.
 */
#include "drive/command_line/dos_options.h"

#include "drive/command_line/option_words.h"

namespace korvo::drive {

namespace {

bool IsDriveLetter(const char* w) {
  // Clearing this bit turns a lower-case letter into its capital, d (0x64) into D (0x44), and
  // moves a digit out of the range: 1 (0x31) becomes 0x11. An empty word fails on its first
  // character, so nothing past its end is read.
  uint8_t letter = static_cast<uint8_t>(w[0] & ~0x20);
  return letter >= 'A' && letter <= 'Z' && w[1] == ':' && w[2] == '\0';
}

}  // namespace

// Plain text that nothing derives from the option table: a changed range, default or spelling must
// be changed here too. The lines are broken by hand to fit 80 columns.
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

uint8_t Upper(char c) { return static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }

// Whether a is --name in any case, alone (value null) or with its value after "=".
bool IsLongWord(const char* a, const char* name, const char*& value) {
  if (a[0] != '-' || a[1] != '-') return false;
  a += 2;
  for (; *name != '\0'; ++name, ++a) {
    // A word shorter than the name stops here, as its end mark differs from the letter due.
    if (Upper(*a) != Upper(*name)) return false;
  }
  // "--zone-size=" gives an empty value, not null, so the next word is not taken in its place.
  // "--zone-sizes" stops at the s and is no match.
  value = *a == '=' ? a + 1 : nullptr;
  return *a == '\0' || *a == '=';
}

// Whether a is the row's option: its DOS name, its value then the next word; or --name.
bool IsOption(const OptionWord& row, const char* a, const char*& value) {
  value = nullptr;
  if (SameWordAnyCase(a, row.Dos)) return true;
  if (!IsLongWord(a, row.Unix, value)) return false;
  // An option without a value does not match when one is given: "--scan=1" goes on to be refused
  // as unknown.
  return value == nullptr || row.Value != Takes::kNothing;
}

// What KDRIVE lacks for want of room in its code, and where to find it.
struct Lacking {
  OptionWord Word;
  const char* Why;
};
constexpr char kNoPicture[] = "KDRIVE draws no picture: korvo-drive --report FILE --svg PICTURE draws it from its JSON document";
constexpr char kNoKeeping[] = "KDRIVE keeps no map and no image: korvo-drive --map and --image on Linux do";
// The rows have no Take function, and TakeDosWord returns before it would need one. They are
// marked as taking a value so that "--image=D.ISO" matches too and gets its reason, not "unknown
// option".
constexpr Lacking kLacking[] = {
    {{"svg", "/SVG", Takes::kValue, nullptr}, kNoPicture},
    {{"map", "/MAP", Takes::kValue, nullptr}, kNoKeeping},
    {{"image", "/IMAGE", Takes::kValue, nullptr}, kNoKeeping},
};

// One option word (and its value's word); false with the reason.
bool TakeDosWord(const char* const* words, int count, int& i, DriveOptions& o, Text& error) {
  const char* a = words[i];
  const char* next = i + 1 < count ? words[i + 1] : nullptr;
  // The other short spellings of help become the one the table is searched for.
  if (SameWordAnyCase(a, "/H") || SameWordAnyCase(a, "-h")) a = "/?";
  for (const Lacking& lacking : kLacking) {
    const char* value = nullptr;
    if (!IsOption(lacking.Word, a, value)) continue;
    error = lacking.Why;
    return false;
  }
  for (const OptionWord& row : kTestOptions) {
    const char* value = nullptr;
    if (!IsOption(row, a, value)) continue;
    // The name for messages: a DOS word as typed, a long one rebuilt from the row, so that
    // "--zone-size=8x" is reported as --zone-size.
    Text name(a[0] == '/' ? a : "--");
    if (a[0] != '/') name.Append(row.Unix);
    if (row.Value == Takes::kNothing) return row.Take(name.CStr(), nullptr, o, error);
    bool file_next = next != nullptr && next[0] != '/' && next[0] != '-';
    // The file may be left out in the shared table, but DOS insists on one: /JSON followed by
    // /ZONE is an error and does not mean standard output.
    if (value == nullptr && row.Value == Takes::kMaybeFile && !file_next) {
      error = a;
      error.Append(" wants a file name");
      return false;
    }
    if (value == nullptr) {
      // Null when the option is the last word; the row's Take then has to refuse it.
      value = next;
      // Steps over the value, which the caller's loop would otherwise read as a word of its own.
      // After a last word this passes count, which ends the loop as well.
      ++i;
    }
    return row.Take(name.CStr(), value, o, error);
  }
  if (IsDriveLetter(a)) return TakeDevice(a, true, o, error);
  error = "unknown option or drive ";
  error.Append(a);
  return false;
}

}  // namespace

// On false, the options still hold what the words before the wrong one had set.
bool ParseDosOptions(const char* const* words, int count, DriveHost&, DriveOptions& o, Text& error) {
  for (int i = 0; i < count; ++i) {
    if (!TakeDosWord(words, count, i, o, error)) return false;
  }
  return true;
}

// The buffer needs at most count + 1 bytes: each end mark takes the place of a blank, and only the
// last word may need one more. " D: E:" has 6 characters and fills 6 bytes.
int SplitCommandTail(const char* tail, uint16_t count, char* buffer, const char** words, int room) {
  int n = 0;
  uint16_t at = 0;
  uint16_t used = 0;
  while (n < room) {
    while (at < count && (tail[at] == ' ' || tail[at] == '\t')) ++at;
    // Either end will do: the count, or a CR before it.
    if (at >= count || tail[at] == '\r') break;
    words[n++] = buffer + used;
    while (at < count && tail[at] != ' ' && tail[at] != '\t' && tail[at] != '\r') buffer[used++] = tail[at++];
    buffer[used++] = '\0';
  }
  return n;
}

}  // namespace korvo::drive
