// Test support: a status line drawn on a Linux console with the same calls the run makes.
#pragma once

#include <stdint.h>

#include "platform/linux/console.h"
#include "base/types.h"

namespace korvo::linux_pc::testing {

// Stamp, message and blue block, then the cursor back on the block.
inline void DrawStatus(LinuxConsole& con, const char* stamp, const char* message, uint8_t colour) {
  con.SetColour(colour::kLightBlue);
  con.Write(stamp);
  con.SetColour(colour);
  con.Write(message);
  con.SetColour(colour::kBlue);
  con.WriteChar(kBlock);
  uint8_t column = 0;
  uint8_t row = 0;
  con.ReadCursor(column, row);
  con.MoveCursor(static_cast<uint8_t>(column - 1), row);
}

// The black block over the blue one, then the row ends.
inline void CloseStatus(LinuxConsole& con) {
  con.SetColour(colour::kBlack);
  con.WriteChar(kBlock);
  con.SetColour(colour::kLightGrey);
  con.EndRow();
}

}  // namespace korvo::linux_pc::testing
