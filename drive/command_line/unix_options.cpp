/*
 * Reads the Unix command line into DriveOptions in one pass over the words, then checks what
 * depends on several of them together. Each word is a drive, the -- that ends the options, or an
 * option; an option that uses following words moves the shared index i past them. The first error
 * ends the parse with false and its reason, leaving the options partly filled. Names and paths
 * stay pointers into the words.
 */
#include "drive/command_line/unix_options.h"

#include "drive/command_line/option_words.h"

namespace korvo::drive {

// One string, joined from adjacent literals. Its defaults and limits are plain text that nothing
// ties to the values in the code, so a change to one needs a change to the other.
const char kUnixUsage[] =
    "Usage: korvo-drive [OPTION]... [DEVICE]...\n"
    "  or:  korvo-drive --report=RUN.json [--svg=FILE]\n"
    "  or:  korvo-drive --compare A.json B.json [--svg=FILE]\n"
    "Tests optical drives: identity and state, read speed in 16 zones across the\n"
    "disc (or the whole disc with --scan), access times, burst rate, unreadable\n"
    "sectors. Without DEVICE every optical drive the kernel knows is tested, one\n"
    "after the other. Reads only: it never writes, never closes a tray, never spins\n"
    "a drive up or down on its own.\n"
    "\n"
    "  --json[=FILE]        also write every figure as one JSON document to FILE, or\n"
    "                       to standard output when FILE is left out or is -; the\n"
    "                       status lines and the report then go to standard error.\n"
    "                       The word after --json is its FILE unless it begins with -\n"
    "                       or names a drive (a block device, or a name under /dev/\n"
    "                       that is not there). A FILE that is there is never written\n"
    "                       over: the document goes beside it, to FILE-1 and on\n"
    "  --svg=FILE           also draw the run as one SVG picture in FILE: the\n"
    "                       transfer rate across the disc, what could not be read,\n"
    "                       the access times; never over a FILE that is there\n"
    "  --scan               read every sector, its speed kept in 256 samples, in\n"
    "                       place of the zones\n"
    "  --zone-size=MIB      how much each zone reads, in MiB (default 8)\n"
    "  --random-start=N     start value of the 100 random access positions\n"
    "                       (default 1)\n"
    "  --map=FILE           keep the scan's map of the disc in FILE, in GNU\n"
    "                       ddrescue's format (ddrescue -b2048 goes on from it),\n"
    "                       saved every few seconds and at the end; a FILE that is\n"
    "                       there is gone on from: only what it says is not read\n"
    "                       yet is read. Implies --scan; takes one DEVICE\n"
    "  --image=FILE         keep every sector read in FILE at its own offset (2048\n"
    "                       bytes a sector; what is not read stays zero), its map\n"
    "                       in FILE.map unless --map names one. Implies --scan\n"
    "  --time-limit=SECONDS\n"
    "                       the most a drive's test may take; what is left is\n"
    "                       reported as not read (default: three times what its\n"
    "                       reading takes, at least a minute)\n"
    "  --report=RUN.json    print the report of a run saved with --json, without\n"
    "                       any drive; with --svg, draw its picture\n"
    "  --compare A.json B.json\n"
    "                       two saved runs side by side: per pair of drives the\n"
    "                       speeds with B's against A's, the access times with\n"
    "                       their differences, what only one found unreadable; with\n"
    "                       --svg, both curves in one plot\n"
    "  -h, --help           show this help and exit\n"
    "      --version        show the program's name and version and exit\n"
    "A value may also come as the next word: --zone-size 4.\n"
    "\n"
    "Opening a drive needs read access to its device: be in the group that owns it\n"
    "(usually cdrom). Without it korvo-drive says so and shows what sysfs and udev\n"
    "know.\n"
    "\n"
    "Exit status: the highest that applies of\n"
    "  0  every drive tested, every sector read\n"
    "  1  every drive tested, some sectors unreadable or not read\n"
    "  2  wrong command line\n"
    "  3  a drive had no disc, its tray open, was not ready, or lost or changed its\n"
    "     disc\n"
    "  4  a drive could not be opened (permissions)\n"
    "  5  no optical drive found, or a DEVICE is not one\n"
    "  6  the report, the JSON document or the picture could not be written whole\n"
    "  7  a saved run (--report, --compare) could not be read: not korvo-drive's\n"
    "     JSON, damaged, or from another version of it\n"    "  8  a map or an image (--map, --image) cannot be used: a map of another\n"
    "     disc, a file that is no map, an image no map speaks for, or one that\n"
    "     cannot be made or written; the files are left as they were\n"
    "  255  interrupted by Ctrl-C (129 a hang-up, 143 a termination); the report and\n"
    "       the document then hold what was measured\n";

namespace {

// An option that takes a value: its name, and what takes the value into the options.
struct ValueOption {
  // Compared with the word typed, and also handed to Take as the name for its errors.
  const char* Name;
  bool (*Take)(const char* option, const char* value, DriveOptions& o, Text& error);
};

bool OneSavedRun(const DriveOptions& o, Text& error) {
  // --report adds one saved run and --compare adds two, so any count but zero means that one of
  // them came before.
  if (o.SavedCount == 0) return true;
  error = "--report and --compare are one at a time, each once";
  return false;
}

// --map FILE, --image FILE: what a scan keeps; either implies --scan.
bool TakeKept(const char* option, const char* value, DriveOptions& o, Text& error) {
  // A value beginning with - is taken for the next option, so --map --scan is refused instead of
  // keeping a map in a file called --scan.
  if (value == nullptr || value[0] == '\0' || value[0] == '-') {
    error = option;
    error.Append(" wants a file name");
    return false;
  }
  (option[2] == 'm' ? o.MapPath : o.ImagePath) = value;
  // Both flags make Fits refuse --map and --image together with a saved run, and Scan also has the
  // whole disc read.
  o.Scan = true;
  o.Measuring = true;
  return true;
}

bool TakeSavedRun(const char* option, const char* value, DriveOptions& o, Text& error) {
  // Checked before the value, so a second --report gets the error about repetition even when its
  // file name is missing too.
  if (!OneSavedRun(o, error)) return false;
  if (value == nullptr || value[0] == '\0') {
    error = option;
    error.Append(" wants a file name");
    return false;
  }
  // OneSavedRun has passed, so this fills the first place and the count becomes 1.
  o.Saved[o.SavedCount++] = value;
  return true;
}

// Searched in order by TakeOption. --scan, --json, --compare, --help and --version are handled
// there before this table is reached, since they take no value, an optional one, or two.
constexpr ValueOption kValueOptions[] = {
    {"--zone-size", TakeZoneSize},
    {"--random-start", TakeRandomStart},
    {"--time-limit", TakeTimeLimit},
    {"--svg", TakePicture},
    {"--report", TakeSavedRun},
    {"--map", TakeKept},
    {"--image", TakeKept},
};

// --compare A B, or --compare=A B: the two files.
bool TakeCompare(const char* const* words, int count, const char* value, int& i, DriveOptions& o, Text& error) {
  if (!OneSavedRun(o, error)) return false;
  o.Compare = true;
  // value holds A in --compare=A B and is null in --compare A B, where A is the next word.
  const char* first = value;
  if (first == nullptr && i + 1 < count) first = words[++i];
  // Each ++i uses up a word. For --compare A B at i = 0, A is word 1 and B is word 2, and i stays
  // at 2 so that the caller's loop goes on with word 3. Without this the files would be read again
  // as drives.
  const char* second = i + 1 < count ? words[++i] : nullptr;
  if (first == nullptr || second == nullptr || first[0] == '\0' || second[0] == '\0') {
    error = "--compare wants two files: --compare A.json B.json";
    return false;
  }
  // Order matters: the first file is A and the second is B, whose speeds the help promises against
  // A's.
  o.Saved[o.SavedCount++] = first;
  o.Saved[o.SavedCount++] = second;
  return true;
}

// A saved run read again takes no drive and none of a test's options, and only one of the two.
bool Fits(const DriveOptions& o, Text& error) {
  if (o.SavedCount == 0) return true;
  // Measuring stands for the options that leave no other trace, such as --zone-size. --svg sets
  // none of these, so a picture can be drawn from a saved run.
  if (o.DeviceCount != 0 || o.Json || o.Scan || o.Measuring) {
    // Compare is set by --compare alone, so it tells which of the two options to name.
    error = o.Compare ? "--compare" : "--report";
    error.Append(" reads saved runs: it takes no DEVICE, --json, --scan, --zone-size, --random-start, --time-limit, --map or --image");
    return false;
  }
  return true;
}

bool Unknown(const char* word, Text& error) {
  error = "unknown option ";
  error.Append(word);
  return false;
}

// --json, --json=FILE, and --json FILE where the next word can be a file.
void TakeJson(const char* value, const char* next, DriveHost& host, DriveOptions& o, int& i) {
  // Set even when no file follows: Json with a null JsonPath means standard output.
  o.Json = true;
  if (value != nullptr) {
    o.JsonPath = value;
  } else if (next != nullptr && next[0] != '-' && next[0] != '\0' && !host.NamesDrive(next)) {
    // Taken as the file only when it is not empty, does not begin with - and names no drive. In
    // --json /dev/sr0, where sr0 is a drive, the word is left for the main loop to take as a
    // DEVICE.
    o.JsonPath = next;
    ++i;
  } else if (next != nullptr && SameWord(next, "-")) {
    // A lone - is used up without setting a path, since left in place it would be taken as a
    // drive's name.
    ++i;
  }
}

// One option word (and its value's word, when it takes the next); false with the reason.
bool TakeOption(const char* const* words, int count, int& i, DriveHost& host, DriveOptions& o, Text& error) {
  const char* a = words[i];
  // Null at the last word, so no branch reads past the end of words.
  const char* next = i + 1 < count ? words[i + 1] : nullptr;
  const char* value = nullptr;
  if (SameWord(a, "-h") || SameWord(a, "--help")) {
    // Help does not stop the parse: a wrong word after it still makes the command line fail.
    o.Help = true;
  } else if (SameWord(a, "--version")) {
    o.Version = true;
  } else if (SameWord(a, "--scan")) {
    o.Scan = true;
  } else if (OptionWithValue(a, "--json", value)) {
    // i goes by reference, so TakeJson can step over a file name it takes.
    TakeJson(value, next, host, o, i);
  } else if (OptionWithValue(a, "--compare", value)) {
    return TakeCompare(words, count, value, i, o, error);
  } else {
    for (const ValueOption& option : kValueOptions) {
      if (!OptionWithValue(a, option.Name, value)) continue;
      // Still null when the option came without =, so the value is the next word. At the end of
      // the line that is null as well, and i goes one past the last word; this does no harm,
      // because each Take in the table refuses null and the parse ends there.
      if (value == nullptr) {
        value = next;
        ++i;
      }
      // Passes the table's name, not the word typed: TakeKept tells --map from --image by the
      // third character, m or i, and the errors show the option's full name.
      return option.Take(option.Name, value, o, error);
    }
    return Unknown(a, error);
  }
  return true;
}

}  // namespace

bool ParseUnixOptions(const char* const* words, int count, DriveHost& host, DriveOptions& o, Text& error) {
  // Set by --, after which each word is a drive even when it begins with -.
  bool options_end = false;
  for (int i = 0; i < count; ++i) {
    const char* a = words[i];
    bool ok = true;
    // Comes first, so an empty word is refused after -- too. An empty value never gets here when
    // its option has already used it up.
    if (a[0] == '\0') {
      error = "'' is no device: an empty name (name a drive such as /dev/sr0)";
      return false;
    }
    // A lone - counts as a drive's name, not as an option. Names are compared with their case, as
    // Unix file names are.
    if (options_end || a[0] != '-' || SameWord(a, "-")) {
      ok = TakeDevice(a, false, o, error);
    } else if (SameWord(a, "--")) {
      options_end = true;
    } else {
      ok = TakeOption(words, count, i, host, o, error);
    }
    if (!ok) return false;
  }
  // --json= and --json=- both mean standard output; from here on a null path is the single sign of
  // that.
  if (o.JsonPath != nullptr && (o.JsonPath[0] == '\0' || SameWord(o.JsonPath, "-"))) o.JsonPath = nullptr;
  // Checked after the loop because drives may be named before or after these options. No drive
  // named at all passes here.
  if ((o.MapPath != nullptr || o.ImagePath != nullptr) && o.DeviceCount > 1) {
    error = "--map and --image keep one disc: name one DEVICE";
    return false;
  }
  if (o.MapPath != nullptr && o.ImagePath != nullptr && SameWord(o.MapPath, o.ImagePath)) {
    error = "--map and --image name one file: the map and the image are two";
    return false;
  }
  // Comes last, when all drives and options are known, so it does not matter whether --report
  // stands before or after what it excludes.
  return Fits(o, error);
}

}  // namespace korvo::drive
