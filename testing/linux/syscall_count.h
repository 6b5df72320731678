// Linux tests: the system calls a piece of work makes, counted while a child process does it
// under ptrace. A bound on that count holds on a machine of any speed, where a bound on the
// time would not.
#pragma once

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace korvo::linux_pc::testing {

struct SyscallCount {
  long Calls = -1;  // -1: the child could not be traced
  int Exit = -1;    // what work returned, as the child's exit code
};

// work runs in a forked child, which ends with its result; every system call the child enters
// from then on is counted, its exit included.
inline SyscallCount CountSyscalls(const std::function<int()>& work) {
  SyscallCount count;
  pid_t pid = fork();
  if (pid < 0) return count;
  if (pid == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
    raise(SIGSTOP);
    _exit(work());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status) ||
      ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return count;
  }
  long stops = 0;  // an entry and an exit for each call, the last one's entry alone
  int pass = 0;
  while (ptrace(PTRACE_SYSCALL, pid, nullptr, pass) == 0 && waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status)) {
      count.Calls = (stops + 1) / 2;
      count.Exit = WEXITSTATUS(status);
      return count;
    }
    if (!WIFSTOPPED(status)) break;
    bool call = WSTOPSIG(status) == (SIGTRAP | 0x80);
    stops += call ? 1 : 0;
    pass = call ? 0 : WSTOPSIG(status);  // any other signal goes on to the child
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return count;
}

}  // namespace korvo::linux_pc::testing
