#include "platform/linux/console.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "platform/types.h"

namespace korvo::linux_pc {

namespace {

volatile sig_atomic_t g_break = 0;

void NoteBreak(int) { g_break = 1; }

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
    : LinuxConsole(input_fd, output_fd, isatty(output_fd) == 1) {}

LinuxConsole::LinuxConsole(int input_fd, int output_fd, bool terminal)
    : in_(input_fd), out_(output_fd), terminal_(terminal) {
  ClearRow();
}

LinuxConsole::~LinuxConsole() { Flush(); }

void LinuxConsole::Start() {
  CheckBreak();
  HoldPlace(in_);
  HoldPlace(out_);
  // No SA_RESTART: a Ctrl-C must wake the wait for Enter and the pause.
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = NoteBreak;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  // A screen that went away must not end the run before the log is closed.
  signal(SIGPIPE, SIG_IGN);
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
  for (;;) {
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
  if (terminal_) pending_ += "\x1b[0m";
  Flush();
  exit(code);
}

void LinuxConsole::CheckBreak() {
  if (g_break != 0) Break();
}

void LinuxConsole::Break() {
  g_break = 0;
  Put('^');
  Put('C');
  NextRow();
  if (terminal_) pending_ += "\x1b[0m";
  Flush();
  if (before_exit_) before_exit_();
  _exit(255);
}

void LinuxConsole::Put(uint8_t c) {
  if (terminal_) {
    if (colour_ != shown_colour_ && colour_ != kFoundColour) {
      AppendCsi(pending_, static_cast<unsigned>(kSgr[colour_]), 'm');
      shown_colour_ = colour_;
    }
    if (c == kBlock) {
      pending_ += kFullBlock;
    } else {
      pending_ += Printable(c);
    }
  } else {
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
  // changes nothing for the run.
  for (int attempt = 0; done < pending_.size() && attempt < 64; ++attempt) {
    ssize_t n = write(out_, pending_.data() + done, pending_.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  pending_.clear();
}

}  // namespace korvo::linux_pc
