#include "platform/linux/console.h"

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

namespace korvo::linux_pc {

LinuxConsole::LinuxConsole(int input_fd, int output_fd) : in_(input_fd), out_(output_fd) {}
LinuxConsole::~LinuxConsole() = default;

void LinuxConsole::Start() {}
void LinuxConsole::Clear() {}
void LinuxConsole::SetColour(uint8_t) {}

void LinuxConsole::Write(const Text& text) {
  for (uint16_t i = 0; i < text.Length(); ++i) WriteChar(text[i]);
}

void LinuxConsole::WriteChar(uint8_t c) {
  if (c == 219) return;
  char ch = static_cast<char>(c);
  (void)!write(out_, &ch, 1);
  ++column_;
}

void LinuxConsole::EndRow() {
  (void)!write(out_, "\n", 1);
  column_ = 1;
  if (row_ < 25) ++row_;
}

void LinuxConsole::ReadCursor(uint8_t& column, uint8_t& row) {
  column = column_;
  row = row_;
}

void LinuxConsole::MoveCursor(uint8_t column, uint8_t row) {
  column_ = column;
  row_ = row;
}

void LinuxConsole::Pause(uint16_t milliseconds) {
  struct timespec ts {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

void LinuxConsole::ReadLine() {
  char c;
  while (read(in_, &c, 1) == 1 && c != '\n') {
  }
}

void LinuxConsole::Exit(uint8_t code) { exit(code); }

}  // namespace korvo::linux_pc
