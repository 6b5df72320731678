// korvo's command line on Linux. The run itself takes no arguments; --help and --version are
// answered without it, and anything else is refused before it starts: no run, no log.
#pragma once

namespace korvo {

constexpr int kStartTheRun = -1;
constexpr int kExitUsage = 2;

// Reads the command line as getopt_long does (abbreviations, "--"). kStartTheRun when there
// is nothing to answer; else the help or the version on standard output, or the refusal on
// standard error, and the exit code to end with.
int AnswerCommandLine(int argc, char** argv);

}  // namespace korvo
