/*
 * Turns the command-line words into DriveOptions for the Unix program and holds its help text.
 * LongOptions joins the shared test options and the Unix-only ones into one table for getopt_long;
 * ParseUnixOptions walks the words, finds the row behind an answer and hands the value to that
 * row's Take function. A Take function that returns false ends the parse, with the reason in
 * error. Fits and the checks on --map and --image run after the last word, so the order of options
 * does not matter to them. getopt_long keeps its place in global variables: one parse must finish
 * before another starts.
 */
#include "programs/korvo-drive/unix_options.h"

#include <getopt.h>
#include <string.h>

#include <vector>

#include "drive/command_line/option_words.h"

namespace korvo::drive {

// The first line is repeated as UsageLine in kUnixConventions, so the two change together.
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
    "A value may also come as the next word: --zone-size 4. A long option may be\n"
    "shortened to any beginning that is no other's (--js); -- ends the options.\n"
    "The report goes to standard output; the status lines and every message,\n"
    "\"korvo-drive: ...\", to standard error.\n"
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
    "     JSON, damaged, or from another version of it\n"
    "  8  a map or an image (--map, --image) cannot be used: a map of another\n"
    "     disc, a file that is no map, an image no map speaks for, or one that\n"
    "     cannot be made or written; the files are left as they were\n"
    "  255  interrupted by Ctrl-C (129 a hang-up, 143 a termination); the report and\n"
    "       the document then hold what was measured\n";

namespace {

// A run already stored blocks a new one, so --report twice, or --report and --compare in either
// order, fails here.
bool OneSavedRun(const DriveOptions& o, Text& error) {
  if (o.SavedCount == 0) return true;
  error = "--report and --compare are one at a time, each once";
  return false;
}

// --map FILE, --image FILE: what a scan keeps; either implies --scan.
bool TakeKept(const char* option, const char* value, DriveOptions& o, Text& error) {
  // getopt_long hands over the next word as a required value whatever it looks like, so the dash
  // test keeps "--map --scan" from naming a file "--scan". Further down, option[2] is the first
  // letter after the dashes: 'm' for --map, anything else for --image. A third option using this
  // function would need a test of its own.
  if (value == nullptr || value[0] == '\0' || value[0] == '-') {
    error = option;
    error.Append(" wants a file name");
    return false;
  }
  (option[2] == 'm' ? o.MapPath : o.ImagePath) = value;
  o.Scan = true;
  // Scan or Measuring alone is enough for Fits to refuse a saved run on the same line.
  o.Measuring = true;
  return true;
}

// Leaves Compare false, which is how Fits and TakeCompared tell --report from --compare. Unlike
// TakeKept, it accepts a name that begins with a dash.
bool TakeSavedRun(const char* option, const char* value, DriveOptions& o, Text& error) {
  if (!OneSavedRun(o, error)) return false;
  if (value == nullptr || value[0] == '\0') {
    error = option;
    error.Append(" wants a file name");
    return false;
  }
  o.Saved[o.SavedCount++] = value;
  return true;
}

// Called for A, then for B.
bool TakeCompared(const char* option, const char* value, DriveOptions& o, Text& error) {
  // True just for B: the call for A has set Compare and made SavedCount 1. After B the count is 2,
  // so a second --compare falls to OneSavedRun and is refused, as is one after --report, where the
  // count is 1 but Compare is false.
  bool second = o.Compare && o.SavedCount == 1;
  if (!second && !OneSavedRun(o, error)) return false;
  if (value == nullptr || value[0] == '\0') {
    error = option;
    error.Append(" wants two files: --compare A.json B.json");
    return false;
  }
  o.Compare = true;
  // SavedCount is 0 or 1 here, so the highest place written is Saved[1].
  o.Saved[o.SavedCount++] = value;
  return true;
}

// What only Unix has beside the options of a test: saved runs read again, and the map and
// the image of a scan.
constexpr OptionWord kSavedRunOptions[] = {
    {"report", nullptr, Takes::kValue, TakeSavedRun},
    {"compare", nullptr, Takes::kTwoFiles, TakeCompared},
    // What a scan keeps: KDRIVE has no room for them.
    {"map", nullptr, Takes::kValue, TakeKept},
    {"image", nullptr, Takes::kValue, TakeKept},
};

// Every option, each known to getopt_long by its place here plus kFirst.
struct LongOptions {
  static constexpr int kFirst = 256;  // past every short option's character
  // rows and table run in parallel: table[i] describes rows[i], and table has one closing entry
  // more.
  std::vector<const OptionWord*> rows;
  std::vector<option> table;

  LongOptions() {
    for (const OptionWord& row : kTestOptions) rows.push_back(&row);
    for (const OptionWord& row : kSavedRunOptions) rows.push_back(&row);
    for (size_t i = 0; i < rows.size(); ++i) {
      Takes takes = rows[i]->Value;
      // An optional argument reaches getopt_long only when joined with "="; ParseUnixOptions looks
      // at the next word itself. An option with two files counts as one required value here, the
      // first file.
      int has_arg = takes == Takes::kNothing     ? no_argument
                    : takes == Takes::kMaybeFile ? optional_argument
                                                 : required_argument;
      // With a null flag getopt_long returns the last field, so rows[3] comes back as 259.
      table.push_back({rows[i]->Unix, has_arg, nullptr, kFirst + static_cast<int>(i)});
    }
    // getopt_long finds the end of the table by this zero entry.
    table.push_back({nullptr, 0, nullptr, 0});
  }
  // The row getopt_long answered with (its return, or its optopt after an error); null for none.
  const OptionWord* Row(int c) const {
    // A smaller c, such as 'h' or the optopt of 0 left by an unknown long option, wraps to a huge
    // index; the test of c below turns it into null.
    size_t i = static_cast<size_t>(c - kFirst);
    return c >= kFirst && i < rows.size() ? rows[i] : nullptr;
  }
};

// A saved run read again takes no drive and none of a test's options, and only one of the two.
bool Fits(const DriveOptions& o, Text& error) {
  // Without a saved run there is nothing to conflict with, so an ordinary test passes whatever its
  // options.
  if (o.SavedCount == 0) return true;
  if (o.DeviceCount != 0 || o.Json || o.Scan || o.Measuring) {
    error = o.Compare ? "--compare" : "--report";
    error.Append(" reads saved runs: it takes no DEVICE, --json, --scan, --zone-size, --random-start, --time-limit, --map or --image");
    return false;
  }
  return true;
}

// Why getopt_long refused a short option (short_option), or the long one in word: not one,
// or the beginning of more than one.
void Refused(const LongOptions& options, const char* word, int short_option, Text& error) {
  if (short_option != 0) {
    error = "unknown option -";
    error.AppendChar(static_cast<char>(short_option));
    return;
  }
  const char* name = word + 2;
  // Only the part before "=" is compared: for "--s=1" the length is 1, and every row beginning
  // with s matches. The message still quotes the whole word.
  size_t length = strcspn(name, "=");
  Text matches;
  int found = 0;
  for (const OptionWord* row : options.rows) {
    if (strncmp(row->Unix, name, length) != 0) continue;
    matches.Append(found++ == 0 ? "--" : ", --").Append(row->Unix);
  }
  error = found > 1 ? "ambiguous option " : "unknown option ";
  error.Append(word);
  if (found > 1) error.Append(" (").Append(matches).Append(")");
}

// Whether the word after --json is its file: not an option, not standard output, no drive.
bool CanBeFile(const char* next, DriveHost& host) {
  // The null test has to come first, since --json may be the last word. A lone "-" is no file
  // here; the caller accepts it separately.
  return next != nullptr && next[0] != '-' && next[0] != '\0' && !host.NamesDrive(next);
}

// Catches the empty word that a quoted, unset shell variable leaves, before TakeDevice sees it.
bool TakeName(const char* word, DriveOptions& o, Text& error) {
  if (word[0] != '\0') return TakeDevice(word, false, o, error);
  error = "'' is no device: an empty name (name a drive such as /dev/sr0)";
  return false;
}

}  // namespace

// Returns true with o filled in, or false with the reason in error; o may then hold the options
// read before the failure. Help does not stop the parse, so a wrong option after -h still fails.
// Paths such as o.MapPath point into words, which must outlive o.
bool ParseUnixOptions(const char* const* words, int count, DriveHost& host, DriveOptions& o, Text& error) {
  const LongOptions options;
  // getopt_long reads from argv[1]; "-" first: every other word comes back in its place, as
  // the argument of option 1, so that drives keep their order and argv is not moved around.
  // ":" then: a missing value is told apart from an unknown option, and getopt says nothing.
  std::vector<char*> argv;
  // getopt_long skips argv[0], so the first real word has to stand at index 1.
  argv.push_back(const_cast<char*>("korvo-drive"));
  for (int i = 0; i < count; ++i) argv.push_back(const_cast<char*>(words[i]));
  argv.push_back(nullptr);
  int argc = count + 1;
  // Zero, not 1, makes getopt_long start afresh and read the leading "-" of the option string
  // again.
  optind = 0;  // a parse of its own, from the start
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv.data(), "-:h", options.table.data(), nullptr)) != -1;) {
    if (c == 1) {
      if (!TakeName(optarg, o, error)) return false;
      continue;
    }
    if (c == 'h') {
      o.Help = true;
      continue;
    }
    // After an error c is just '?' or ':', and optopt holds the option's own number if it was
    // recognised.
    const OptionWord* row = options.Row(c == '?' || c == ':' ? optopt : c);
    if (row == nullptr) {
      // getopt_long has already stepped past a refused long option, so it is the word before
      // optind. For a short option Refused goes by optopt and ignores the word.
      Refused(options, argv[optind - 1], optopt, error);
      return false;
    }
    // Built from the row, not from what was typed: "--ma" reaches TakeKept as "--map", which its
    // look at option[2] relies on.
    Text name("--");
    name.Append(row->Unix);
    if (c == '?') {  // a value given to an option that takes none
      error = name;
      error.Append(" takes no value");
      return false;
    }
    // A missing value is passed on as null, so the Take function words the error.
    const char* value = c == ':' ? nullptr : optarg;
    const char* next = optind < argc ? argv[optind] : nullptr;
    // "--json out.json" takes out.json, while "--json /dev/sr0" leaves a drive to come back as a
    // word of its own. "--json=" gives an empty value, not null, so the next word is left alone.
    if (row->Value == Takes::kMaybeFile && value == nullptr && next != nullptr &&
        (CanBeFile(next, host) || SameWord(next, "-"))) {
      value = next;
      // Without this step getopt_long would return the file again as a drive.
      ++optind;
    }
    if (!row->Take(name.CStr(), value, o, error)) return false;
    // The first call took A; this one takes the following word as B and steps over it, or passes
    // null when the words have run out, which TakeCompared refuses.
    if (row->Value == Takes::kTwoFiles && !row->Take(name.CStr(), optind < argc ? argv[optind++] : nullptr, o, error)) {
      return false;
    }
  }
  // Here a word that begins with a dash is a drive name too. Without "--" optind already equals
  // argc and nothing is left.
  for (; optind < argc; ++optind) {  // after "--": only drives
    if (!TakeName(argv[optind], o, error)) return false;
  }
  // An empty path and "-" both become null, the one form for standard output, so a null path does
  // not mean that no document was asked for.
  if (o.JsonPath != nullptr && (o.JsonPath[0] == '\0' || SameWord(o.JsonPath, "-"))) o.JsonPath = nullptr;
  // No DEVICE at all passes, since the drives present are not counted here.
  if ((o.MapPath != nullptr || o.ImagePath != nullptr) && o.DeviceCount > 1) {
    error = "--map and --image keep one disc: name one DEVICE";
    return false;
  }
  if (o.MapPath != nullptr && o.ImagePath != nullptr && SameWord(o.MapPath, o.ImagePath)) {
    error = "--map and --image name one file: the map and the image are two";
    return false;
  }
  return Fits(o, error);
}

}  // namespace korvo::drive
