// DOS: the console through the BIOS when standard output is the screen, as plain lines
// through DOS when it is redirected; the keyboard; Ctrl-C and Ctrl-Break.
#pragma once

#include <stdint.h>

#include "base/text.h"
#include "platform/dos/machine.h"

namespace korvo::dos {

class DosConsole {
 public:
  // Runs before the program ends on a break: closes files, removes the scratch file.
  using BreakAction = void (*)(void* context);

  void OnBreak(BreakAction action, void* context) {
    break_action_ = action;
    break_context_ = context;
  }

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
  // A Ctrl-Break seen by the break handler ends the program; a Ctrl-C that waits in the
  // keyboard buffer is left to the next console call (every progress line makes several),
  // since asking the BIOS costs an interrupt.
  void CheckBreakFlag() {
    if (BreakSeen()) Break();
  }
  // From now on a Ctrl-C or Ctrl-Break only is noted, for a program that ends its work itself.
  void LeaveBreaksToCaller() { deferred_ = true; }
  // Whether a Ctrl-C or Ctrl-Break came (noted only once LeaveBreaksToCaller was called).
  bool BreakPending();
  // Whether output is the text page, where a line is drawn in place; else plain lines.
  bool Screen() const { return screen_; }

 private:
  static constexpr uint8_t kColumns = 80;

  void CheckBreak();
  // Ends the program with 255, or only notes the break when it is left to the caller.
  void Break();
  void Put(uint8_t c);
  void NextRow();
  void PlaceCursor();
  void EmitRow();
  bool RowEmpty() const;
  void ClearRow();
  void InstallHandlers();
  void RestoreHandlers();

  bool screen_ = true;
  bool deferred_ = false;
  bool pending_ = false;
  uint8_t rows_ = 25;
  uint8_t column_ = 1;
  uint8_t row_ = 1;
  uint8_t found_attribute_ = 7;
  // The text page's cells, written directly; the BIOS places the cursor once per write, since
  // each placement costs four port writes.
  uint16_t video_segment_ = 0xB800;
  uint16_t page_start_ = 0;
  uint8_t attribute_ = 7;
  // The vectors found at start: Ctrl-Break (1Bh), Ctrl-C (23h), critical error (24h).
  uint32_t old_vectors_[3] = {};
  bool handlers_ = false;
  // Redirected output: the row being built, written as one line when it ends.
  uint8_t cells_[kColumns] = {};
  BreakAction break_action_ = nullptr;
  void* break_context_ = nullptr;
};

}  // namespace korvo::dos
