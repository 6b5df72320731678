// Linux: the terminal, the keyboard and the clock as the boundary's Console, once for both of
// its shapes: under the whole platform (LinuxPlatform), or alone (LinuxScreen).
#pragma once

#include <stdint.h>

#include "platform/linux/clock.h"
#include "platform/linux/console.h"
#include "platform/platform.h"

namespace korvo::linux_pc {

template <class Base>
class LinuxConsoleServices : public Base {
 public:
  LinuxConsoleServices(int input_fd, int output_fd) : console_(input_fd, output_fd) {}

  void StartConsole() override { console_.Start(); }
  void ClearScreen() override { console_.Clear(); }
  void SetColour(uint8_t colour) override { console_.SetColour(colour); }
  void Write(const Text& text) override { console_.Write(text); }
  void WriteChar(uint8_t c) override { console_.WriteChar(c); }
  void EndRow() override { console_.EndRow(); }
  void ReadCursor(uint8_t& column, uint8_t& row) override { console_.ReadCursor(column, row); }
  void MoveCursor(uint8_t column, uint8_t row) override { console_.MoveCursor(column, row); }
  void Pause(uint16_t milliseconds) override { console_.Pause(milliseconds); }
  void ReadLine() override { console_.ReadLine(); }
  void Exit(uint8_t code) override { console_.Exit(code); }

  TimeOfDay ReadTime() override { return LocalTime(); }
  Date ReadDate() override { return LocalDate(); }
  Stamp ReadMonotonic() override { return Monotonic(); }

  // An interrupt is noted for the program to end its work itself (LinuxConsole); before
  // StartConsole.
  void LeaveBreaksToCaller(void (*last_resort)(int)) { console_.LeaveBreaksToCaller(last_resort); }
  int PendingBreak() const { return LinuxConsole::PendingBreak(); }
  bool Terminal() const { return console_.Terminal(); }

 protected:
  ~LinuxConsoleServices() = default;

  LinuxConsole console_;
};

// The console alone, for a program that asks nothing else of the platform (korvo-drive): what
// it does not reach of the files, the memory and the CD units is left out of it.
class LinuxScreen final : public LinuxConsoleServices<Console> {
 public:
  LinuxScreen(int input_fd, int output_fd) : LinuxConsoleServices(input_fd, output_fd) {}
};

}  // namespace korvo::linux_pc
