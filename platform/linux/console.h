// Linux: the console on a terminal (ANSI colours, the block as U+2588, relative cursor moves)
// or, when output is not a terminal, as plain lines; the keyboard; Ctrl-C as Ctrl-Break.
#pragma once

#include <stdint.h>

#include <functional>

#include "platform/text.h"

namespace korvo::linux_pc {

class LinuxConsole {
 public:
  LinuxConsole(int input_fd, int output_fd);
  ~LinuxConsole();

  // Runs before the process ends on Ctrl-C, after the terminal has been restored.
  void OnBreak(std::function<void()> before_exit) { before_exit_ = std::move(before_exit); }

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

 private:
  int in_;
  int out_;
  uint8_t column_ = 1;
  uint8_t row_ = 1;
  std::function<void()> before_exit_;
};

}  // namespace korvo::linux_pc
