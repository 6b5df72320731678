// The status console: time-stamped, coloured status lines with a block that marks the open step.
#pragma once

#include <stdint.h>

#include "base/text.h"
#include "platform/platform.h"
#include "platform/random.h"

namespace korvo {

// What every status line needs: the machine's screen and clock, and the run's one generator,
// which the pauses of ShowStep draw from.
struct StatusConsole {
  explicit StatusConsole(Console& screen) : Screen(screen) {}

  Console& Screen;
  Generator Random;
};

// H:MM:SS.hh; a field of 100 or more keeps all its digits.
Text FormatClock(uint16_t hour, uint16_t minute, uint16_t second, uint16_t hundredths);

// Opens a status line at the cursor and leaves the cursor on its blue block.
void ShowStep(StatusConsole& screen, const Text& message, uint8_t colour);
// Rewrites the open status line from its first column, without a pause.
void ShowProgress(StatusConsole& screen, const Text& message, uint8_t colour);
// Paints the block black and ends the row.
void EndStep(StatusConsole& screen);

// A step with no work of its own: opened and closed at once.
void ShowDone(StatusConsole& screen, const Text& message, uint8_t colour);

// The colour of a progress rewrite: red at the start, through magenta, light blue, light cyan
// and yellow, to light green near the end.
uint8_t ProgressColour(uint8_t percent);

}  // namespace korvo
