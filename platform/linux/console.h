// Linux: the console on a terminal (ANSI colours, the block as U+2588, relative cursor moves,
// kept within the terminal's width) or, when output is not a terminal or TERM is dumb, as plain
// lines; the keyboard; Ctrl-C as Ctrl-Break, and a hang-up, a termination or any other signal
// that would end the process like it.
#pragma once

#include <signal.h>
#include <stdint.h>
#include <termios.h>

#include <functional>
#include <string>

#include "base/text.h"

namespace korvo::linux_pc {

// The signal that asked the run to end, 0 while none did; set by the run's handler.
extern volatile sig_atomic_t g_break;

class LinuxConsole {
 public:
  static constexpr uint8_t kColumns = 80;
  static constexpr uint8_t kRows = 25;

  // Draws for a terminal when output_fd is one (without colours when NO_COLOR is set), else
  // writes plain lines.
  LinuxConsole(int input_fd, int output_fd);
  // terminal chooses the drawing explicitly, so that a test can count the writes on a socket.
  LinuxConsole(int input_fd, int output_fd, bool terminal, bool colours = true);
  ~LinuxConsole();

  // The exit code after a signal: 255 for Ctrl-C, as on DOS; 128 plus the signal's number for
  // any other, as a shell reports a program that it ended.
  static uint8_t BreakExitCode(int signal_number);

  // Runs before the process ends on Ctrl-C, before anything more is shown.
  void OnBreak(std::function<void()> before_exit) { before_exit_ = std::move(before_exit); }
  // From now on a Ctrl-C, hang-up or termination only is noted (PendingBreak), for a program
  // that ends its work itself; a second one ends the process at once, after last_resort
  // (async-signal-safe, may be null) and with the terminal restored.
  void LeaveBreaksToCaller(void (*last_resort)(int signal_number));
  // The signal that asked the run to end, 0 while none did.
  static int PendingBreak();
  // Whether the console draws for a terminal, rewriting its lines in place.
  bool Terminal() const { return terminal_; }

  void Start();
  void Clear();
  void SetColour(uint8_t colour);
  void Write(const Text& text);
  void WriteChar(uint8_t c);
  void EndRow();
  void ReadCursor(uint8_t& column, uint8_t& row);
  void MoveCursor(uint8_t column, uint8_t row);
  void Pause(uint16_t milliseconds);
  void ReadLine();
  [[noreturn]] void Exit(uint8_t code);
  // Ends the program as a Ctrl-C does when one has come; else returns at once, having taken
  // the terminal's new width or settings where they changed.
  void CheckBreak();
  // The same for the ending signal alone, a flag read, for the benchmarks' every iteration:
  // a resize or a continue waits for the next console call, at the next progress line.
  void CheckBreakFlag() {
    if (g_break != 0) Break(g_break);
  }

 private:
  static constexpr int kFoundColour = -1;

  [[noreturn]] void Break(int signal_number);
  void TakeWidth();
  bool InForeground() const;
  void KeepEchoQuiet();
  void RestoreTerminal();
  void Put(uint8_t c);
  void NextRow();
  void EmitRow();
  bool RowEmpty() const;
  void ClearRow();
  void Flush();
  void FlushWithin(int ms);

  int in_;
  int out_;
  bool terminal_;
  bool colours_;
  // The terminal's columns, up to 80: what lies beyond is not drawn, so that a rewrite never
  // wraps onto a new row.
  uint8_t width_ = kColumns;
  // The keyboard's terminal settings before the run, put back on every way out.
  bool saved_terminal_ = false;
  struct termios saved_ {};
  uint8_t column_ = 1;
  uint8_t row_ = 1;
  int colour_ = kFoundColour;
  int shown_colour_ = kFoundColour;
  // Bytes not yet written; a line's pieces leave in one write.
  std::string pending_;
  // Without a terminal: the cursor's row, emitted once when it ends.
  uint8_t cells_[kColumns];
  std::function<void()> before_exit_;
};

}  // namespace korvo::linux_pc
