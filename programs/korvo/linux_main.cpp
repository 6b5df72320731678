// korvo on Linux. The run takes no arguments; what it reads of its environment is the
// terminal's (TERM, NO_COLOR, the width).
#include <new>

#include "platform/linux/linux_platform.h"
#include "programs/korvo/unix_command_line.h"
#include "run/run.h"

int main(int argc, char** argv) {
  int answered = korvo::AnswerCommandLine(argc, argv);
  if (answered != korvo::kStartTheRun) return answered;
  static korvo::linux_pc::LinuxPlatform pc;
  // The platform turns a shortage of memory into failure codes; should some piece of the host's
  // library still throw, the run ends as after Ctrl-C, with what the log holds so far.
  try {
    korvo::RunKorvo(pc);
  } catch (const std::exception&) {
    pc.Abandon(korvo::kExitLogLost);
  }
  return 0;
}
