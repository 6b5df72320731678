#include "platform/linux/console.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "base/types.h"

namespace korvo::linux_pc {

volatile sig_atomic_t g_break = 0;

namespace {

volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
// Breaks left to the program: the first is noted, a second ends the process there and then.
volatile sig_atomic_t g_deferred = 0;
void (*g_last_resort)(int) = nullptr;
// The keyboard's settings to put back from the signal handler (tcsetattr is async-signal-safe).
struct termios g_saved_terminal {};
volatile sig_atomic_t g_saved_fd = -1;

void NoteBreak(int signal_number) {
  if (g_deferred != 0 && g_break != 0) {
    if (g_saved_fd >= 0) tcsetattr(g_saved_fd, TCSANOW, &g_saved_terminal);
    if (g_last_resort != nullptr) g_last_resort(signal_number);
    _exit(LinuxConsole::BreakExitCode(signal_number));
  }
  g_break = signal_number;
}
void NoteResize(int) { g_resized = 1; }
void NoteContinue(int) { g_continued = 1; }
void Wake(int) {}

void Catch(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

// Every signal whose default ends the process, but those that a fault of the program itself
// raises (SEGV, BUS, ILL, FPE, TRAP, ABRT, SYS) and SIGPIPE, which the run ignores; the
// real-time ones come on top.
constexpr int kEndingSignals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// A signal ignored when the run started was ignored on purpose by whoever started it (nohup,
// a shell's background job): it stays so.
void CatchUnlessIgnored(int signal_number) {
  struct sigaction before;
  if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) return;
  // No SA_RESTART: it must wake the wait for Enter, the pause and a write the screen holds up.
  Catch(signal_number, NoteBreak, 0);
}

int64_t NowMs() {
  struct timespec t {};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// How long the run's last output may take once it has been asked to end.
constexpr int kLastWordsMs = 250;

bool DumbTerminal() {
  const char* term = getenv("TERM");
  return term != nullptr && strcmp(term, "dumb") == 0;
}

// NO_COLOR set to anything but the empty text asks for no colour codes.
bool ColoursWanted() {
  const char* no_colour = getenv("NO_COLOR");
  return (no_colour == nullptr || no_colour[0] == '\0') && !DumbTerminal();
}

// SGR foreground codes in DOS colour order: DOS counts blue as 1, ANSI as 4.
constexpr int kSgr[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

constexpr const char kFullBlock[] = "\xe2\x96\x88";

// Control bytes would drive the terminal; other code page 437 letters are not needed.
char Printable(uint8_t c) {
  if (c < 32 || c >= 127) return '?';
  return static_cast<char>(c);
}

// A closed standard descriptor would be handed to the next file opened, and the screen
// would write into the log; /dev/null holds its place.
void HoldPlace(int fd) {
  if (fd < 0 || fd > 2 || fcntl(fd, F_GETFD) != -1 || errno != EBADF) return;
  int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd >= 0 && null_fd != fd) {
    dup2(null_fd, fd);
    close(null_fd);
  }
}

void AppendCsi(std::string& out, unsigned n, char final_byte) {
  out += "\x1b[";
  out += std::to_string(n);
  out += final_byte;
}

}  // namespace

LinuxConsole::LinuxConsole(int input_fd, int output_fd)
    : LinuxConsole(input_fd, output_fd, isatty(output_fd) == 1 && !DumbTerminal(), ColoursWanted()) {}

LinuxConsole::LinuxConsole(int input_fd, int output_fd, bool terminal, bool colours)
    : in_(input_fd), out_(output_fd), terminal_(terminal), colours_(terminal && colours) {
  ClearRow();
}

LinuxConsole::~LinuxConsole() {
  before_exit_ = nullptr;  // what it settles may be gone before the console is
  Flush();
  RestoreTerminal();
}

void LinuxConsole::LeaveBreaksToCaller(void (*last_resort)(int)) {
  g_last_resort = last_resort;
  g_deferred = 1;
}

int LinuxConsole::PendingBreak() { return g_break; }

uint8_t LinuxConsole::BreakExitCode(int signal_number) {
  return signal_number == SIGINT ? 255 : static_cast<uint8_t>(128 + signal_number);
}

void LinuxConsole::Start() {
  CheckBreak();
  HoldPlace(in_);
  HoldPlace(out_);
  // A Ctrl-C, a closed terminal, a request to terminate and every other signal that would end
  // the process end the run the same way, with the log settled and the terminal restored.
  for (int signal_number : kEndingSignals) CatchUnlessIgnored(signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) CatchUnlessIgnored(signal_number);
  Catch(SIGWINCH, NoteResize, SA_RESTART);
  // A shell takes its own settings back while a job is stopped (Ctrl-Z); they are made quiet
  // again when the run goes on.
  Catch(SIGCONT, NoteContinue, SA_RESTART);
  // A screen that went away must not end the run before the log is closed.
  signal(SIGPIPE, SIG_IGN);
  if (terminal_) TakeWidth();
  KeepEchoQuiet();
}

void LinuxConsole::TakeWidth() {
  g_resized = 0;
  struct winsize size {};
  if (ioctl(out_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return;
  width_ = size.ws_col < kColumns ? static_cast<uint8_t>(size.ws_col) : kColumns;
}

// The terminal's own echo of a typed Ctrl-C would stand beside the "^C" that the run shows
// there; with the screen elsewhere, the echo is all the keyboard's terminal shows. Only from the
// foreground: a change of settings from the background would stop the run.
void LinuxConsole::KeepEchoQuiet() {
  if (isatty(in_) != 1 || isatty(out_) != 1 || !InForeground()) return;
  if (!saved_terminal_ && tcgetattr(in_, &saved_) != 0) return;
  struct termios quiet = saved_;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
  if (tcsetattr(in_, TCSANOW, &quiet) != 0) return;
  saved_terminal_ = true;
  g_saved_terminal = saved_;
  g_saved_fd = in_;
}

bool LinuxConsole::InForeground() const { return tcgetpgrp(in_) == getpgrp(); }

// Only from the foreground: in the background the terminal is another job's, and the change
// would stop the run.
void LinuxConsole::RestoreTerminal() {
  if (!saved_terminal_) return;
  saved_terminal_ = false;
  g_saved_fd = -1;
  if (InForeground()) tcsetattr(in_, TCSANOW, &saved_);
}

void LinuxConsole::Clear() {
  CheckBreak();
  if (terminal_) pending_ += "\x1b[H\x1b[2J";
  ClearRow();
  column_ = 1;
  row_ = 1;
}

void LinuxConsole::SetColour(uint8_t colour) {
  CheckBreak();
  colour_ = colour & 15;
}

void LinuxConsole::Write(const Text& text) {
  CheckBreak();
  for (uint16_t i = 0; i < text.Length(); ++i) Put(text[i]);
}

void LinuxConsole::WriteChar(uint8_t c) {
  CheckBreak();
  Put(c);
}

void LinuxConsole::EndRow() {
  CheckBreak();
  NextRow();
  Flush();
}

void LinuxConsole::ReadCursor(uint8_t& column, uint8_t& row) {
  CheckBreak();
  column = column_;
  row = row_;
}

void LinuxConsole::MoveCursor(uint8_t column, uint8_t row) {
  CheckBreak();
  if (column >= 1 && column <= kColumns && row >= 1 && row <= kRows) {
    if (terminal_) {
      // Relative moves: the terminal's height and scroll position do not matter.
      if (row < row_) AppendCsi(pending_, row_ - row, 'A');
      if (row > row_) AppendCsi(pending_, row - row_, 'B');
      pending_ += '\r';
      if (column > 1) AppendCsi(pending_, column - 1, 'C');
    } else if (row != row_) {
      if (!RowEmpty()) EmitRow();
      ClearRow();
    }
    column_ = column;
    row_ = row;
  }
  Flush();
}

void LinuxConsole::Pause(uint16_t milliseconds) {
  CheckBreak();
  Flush();
  struct timespec wait {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  struct timespec left {};
  while (nanosleep(&wait, &left) != 0 && errno == EINTR) {
    CheckBreak();
    wait = left;
  }
}

void LinuxConsole::ReadLine() {
  CheckBreak();
  Flush();
  char chunk[256];
  if (in_ < 0) return;  // poll would pass over it and wait for ever
  for (;;) {
    // The wait is in poll, which every caught signal wakes, SIGCONT after a Ctrl-Z included.
    struct pollfd wait {in_, POLLIN, 0};
    if (poll(&wait, 1, -1) < 0 && errno == EINTR) {
      CheckBreak();
      continue;
    }
    ssize_t got = read(in_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) {
      CheckBreak();
      continue;
    }
    // End of input or a dead descriptor (closed, /dev/null) means nobody will press Enter.
    if (got <= 0) return;
    if (memchr(chunk, '\n', static_cast<size_t>(got)) != nullptr) return;
  }
}

void LinuxConsole::Exit(uint8_t code) {
  CheckBreak();
  if (!terminal_ && !RowEmpty()) EmitRow();
  if (colours_) pending_ += "\x1b[0m";
  Flush();
  RestoreTerminal();
  exit(code);
}

void LinuxConsole::CheckBreak() {
  if (g_break != 0 && g_deferred == 0) Break(g_break);
  if (g_resized != 0 && terminal_) TakeWidth();
  if (g_continued != 0) {
    g_continued = 0;
    KeepEchoQuiet();
    if (terminal_) TakeWidth();
  }
}

// The log and the scratch file are settled first, the terminal after them, as far as it takes
// output: one stopped by Ctrl-S, or a pipe nobody reads, must not hold the end up.
void LinuxConsole::Break(int signal_number) {
  g_break = 0;
  if (before_exit_) before_exit_();
  // In the background with TOSTOP set, the terminal would stop the run for its last output.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTTOU);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  RestoreTerminal();
  if (signal_number == SIGINT) {
    Put('^');
    Put('C');
  }
  NextRow();
  if (colours_) pending_ += "\x1b[0m";
  FlushWithin(kLastWordsMs);
  _exit(BreakExitCode(signal_number));
}

void LinuxConsole::Put(uint8_t c) {
  if (terminal_ && column_ <= width_) {
    if (colours_ && colour_ != shown_colour_ && colour_ != kFoundColour) {
      AppendCsi(pending_, static_cast<unsigned>(kSgr[colour_]), 'm');
      shown_colour_ = colour_;
    }
    if (c == kBlock && !colours_ && colour_ == colour::kBlack) {
      pending_ += ' ';  // an ended step's black block, which colours would show as empty
    } else if (c == kBlock) {
      pending_ += kFullBlock;
    } else {
      pending_ += Printable(c);
    }
  } else if (!terminal_) {
    cells_[column_ - 1] = c == kBlock ? kBlock : static_cast<uint8_t>(Printable(c));
  }
  if (++column_ > kColumns) NextRow();
}

// The cursor's next row: the last row stays the last and the screen scrolls.
void LinuxConsole::NextRow() {
  if (terminal_) {
    // Also after the 80th column, so that a terminal wider than 80 wraps where DOS does.
    pending_ += "\r\n";
  } else {
    EmitRow();
  }
  column_ = 1;
  if (row_ < kRows) ++row_;
}

// The row's text without its block cells (an ended step's black block looks empty) and
// without trailing blanks.
void LinuxConsole::EmitRow() {
  size_t start = pending_.size();
  for (uint8_t c : cells_) {
    if (c != kBlock) pending_ += static_cast<char>(c);
  }
  size_t end = pending_.size();
  while (end > start && pending_[end - 1] == ' ') --end;
  pending_.resize(end);
  pending_ += '\n';
  ClearRow();
}

bool LinuxConsole::RowEmpty() const {
  for (uint8_t c : cells_) {
    if (c != ' ' && c != kBlock) return false;
  }
  return true;
}

void LinuxConsole::ClearRow() { memset(cells_, ' ', sizeof cells_); }

void LinuxConsole::Flush() {
  size_t done = 0;
  // Short writes and interruptions are retried a bounded number of times; a failed screen
  // changes nothing for the run. A signal that asks the run to end is honoured at once, also
  // while the write waits for a terminal that takes nothing.
  for (int attempt = 0; done < pending_.size() && attempt < 64; ++attempt) {
    ssize_t n = write(out_, pending_.data() + done, pending_.size() - done);
    if (n > 0) done += static_cast<size_t>(n);
    if (g_break != 0) {
      if (g_deferred == 0) {
        pending_.erase(0, done);
        Break(g_break);
      }
      // A program that ends its work itself is not held up by a terminal that takes nothing.
      if (n <= 0) break;
    }
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  pending_.clear();
}

// Each write waits for room at most until the deadline: a timer wakes one that poll let
// through with less room than it needs.
void LinuxConsole::FlushWithin(int ms) {
  Catch(SIGALRM, Wake, 0);
  int64_t deadline = NowMs() + ms;
  size_t done = 0;
  while (done < pending_.size()) {
    int64_t left = deadline - NowMs();
    struct pollfd room {out_, POLLOUT, 0};
    if (left <= 0 || poll(&room, 1, static_cast<int>(left)) <= 0 || (room.revents & POLLOUT) == 0) break;
    struct itimerval timer {};
    timer.it_value.tv_sec = static_cast<time_t>(left / 1000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(left % 1000 * 1000);
    setitimer(ITIMER_REAL, &timer, nullptr);
    ssize_t n = write(out_, pending_.data() + done, pending_.size() - done);
    timer.it_value = {};
    setitimer(ITIMER_REAL, &timer, nullptr);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  pending_.clear();
}

}  // namespace korvo::linux_pc
