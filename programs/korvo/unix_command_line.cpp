/*
 * Answers --help and --version, or refuses a wrong command line, before a run can start. All words
 * are read first and acted on afterwards, so a wrong word is refused even after --help. Answers go
 * to standard output and refusals to standard error, and each path returns the exit code for main
 * to end with. The reading relies on getopt_long's global state as it stands when the process
 * starts.
 */
#include "programs/korvo/unix_command_line.h"

#include <errno.h>
#include <getopt.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "base/build_settings.h"
#include "base/version_line.h"
#include "run/run.h"

namespace korvo {

namespace {

const char kUsageLine[] = "Usage: korvo [-h | --help | --version]\n";

const char kHelp[] =
    "Usage: korvo\n"
    "  or:  korvo --help | --version\n"
    "Runs a CD-ROM drive diagnostic once from start to end, without asking anything:\n"
    "finds the CD-ROM drives and their driver, classifies each drive, reads each\n"
    "medium's abstract file name, walks each medium's directory tree and picks its\n"
    "largest file, and times four read benchmarks on that file. It only reads from\n"
    "the drives. The screen narrates the run; the findings go to a numbered log,\n"
    "korvoNNN.txt (korvo001.txt, korvo002.txt, ...), in the current directory,\n"
    "under the lowest free number. The run takes no arguments.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the program's name and version and exit\n"
    "\n"
    "Exit status:\n"
    "  0  the run went through and its log holds every line\n"
    "  1  the log could not be created, or a line could not be written to it, or\n"
    "     the help or the version could not be written\n"
    "  2  wrong command line: nothing is run and no log is made\n"
    "  255  interrupted by Ctrl-C (129 a hang-up, 143 a termination): the log is\n"
    "       closed with what was written so far\n"
    "\n"
    "The whole of it is in the manual page korvo(1): man korvo.\n";

// 'V' is only the value returned for --version; the short options are just "h", so -V is refused.
// The entry of zeros ends the table for getopt_long.
const option kOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

int Refuse() {
  fputs(kUsageLine, stderr);
  fputs("Try 'korvo --help'.\n", stderr);
  return kExitUsage;
}

// A full disk or a closed standard output is said, as a log that could not be written is.
int Answer(const char* first, const char* rest = "") {
  fputs(first, stdout);
  fputs(rest, stdout);
  // Output may sit in the buffer until the flush, so a full disk can first show here; ferror also
  // catches a write that failed earlier.
  if (fflush(stdout) == 0 && !ferror(stdout)) return 0;
  fprintf(stderr, "korvo: write error: %s\n", strerror(errno));
  return kExitLogLost;
}

}  // namespace

int AnswerCommandLine(int argc, char** argv) {
  if (argc <= 1) return kStartTheRun;
  // getopt_long names the program by the first word in its messages: "korvo", from wherever
  // it was started.
  std::vector<char*> words(argv, argv + argc);
  words[0] = const_cast<char*>("korvo");
  // The copy of argc words leaves out argv's closing null, so it is put back. getopt_long may
  // reorder this copy, while the caller's argv keeps its order.
  words.push_back(nullptr);
  bool help = false;
  bool version = false;
  for (int c; (c = getopt_long(argc, words.data(), "h", kOptions, nullptr)) != -1;) {
    if (c == 'h') {
      help = true;
    } else if (c == 'V') {
      version = true;
    } else {
      return Refuse();  // getopt_long has said what was wrong
    }
  }
  // Words that are no options end up from optind on, so "korvo x --help" is refused over x and
  // prints no help.
  if (optind < argc) {
    fprintf(stderr, "korvo: unexpected argument '%s'\n", words[optind]);
    return Refuse();
  }
  // When both are given, help wins and the version is not printed.
  if (help) return Answer(kHelp);
  if (version) return Answer(VersionLine("korvo").AppendChar('\n').CStr(), kLicenceLines);
  return kStartTheRun;  // "korvo --"
}

}  // namespace korvo
