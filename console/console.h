// The status console: time-stamped, coloured status lines with a block that marks the open step.
#pragma once

#include <stdint.h>

#include "platform/text.h"
#include "run/run_state.h"

namespace korvo {

// H:MM:SS.hh; a field of 100 or more keeps all its digits.
Text FormatClock(uint16_t hour, uint16_t minute, uint16_t second, uint16_t hundredths);

// Opens a status line at the cursor and leaves the cursor on its blue block.
void ShowStep(RunState& run, const Text& message, uint8_t colour);
// Rewrites the open status line from its first column, without a pause.
void ShowProgress(RunState& run, const Text& message, uint8_t colour);
// Paints the block black and ends the row.
void EndStep(RunState& run);

// A step with no work of its own: opened and closed at once.
void ShowDone(RunState& run, const Text& message, uint8_t colour);

}  // namespace korvo
