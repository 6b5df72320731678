// DOS: the screen, the keyboard and the clock as the boundary's Console, once for both of
// its shapes: under the whole platform (DosPlatform), or alone (DosScreen).
#pragma once

#include "platform/dos/clock.h"
#include "platform/dos/console.h"
#include "platform/platform.h"

namespace korvo::dos {

template <class Base>
class DosConsoleServices : public Base {
 public:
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
  // The timer chip back as the BIOS left it, then the end.
  void Exit(uint8_t code) override {
    clock_.Stop();
    console_.Exit(code);
  }

  TimeOfDay ReadTime() override { return clock_.ReadTime(); }
  Date ReadDate() override { return clock_.ReadDate(); }
  Stamp ReadMonotonic() override { return clock_.ReadMonotonic(); }

  // A break is noted for the program to end its work itself; before StartConsole.
  void LeaveBreaksToCaller() { console_.LeaveBreaksToCaller(); }
  bool BreakPending() { return console_.BreakPending(); }
  bool Rewrites() const { return console_.Screen(); }

 protected:
  DosConsole console_;
  DosClock clock_;
};

// The console alone, for a program that asks nothing else of the platform (KDRIVE.EXE): what it
// does not reach of the files, the memory and the CD units is left out of it.
class DosScreen final : public DosConsoleServices<Console> {
 public:
  DosScreen();

 private:
  static void OnBreak(void* self);
};

}  // namespace korvo::dos
