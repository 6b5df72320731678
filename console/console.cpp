/*
 * Draws status lines made of a clock stamp, a message and a blue block, with the cursor left on
 * that block. ShowStep opens a line at the cursor and pauses, ShowProgress redraws it on the same
 * row, and EndStep blackens the block and ends the row. A step opened without an EndStep before it
 * starts drawing on the old block.
 */
#include "console/console.h"

namespace korvo {

namespace {

// Stamp, blank, message and blue block, the cursor left on the block: what an opened line and
// a rewrite both draw.
void DrawLine(StatusConsole& screen, const Text& message, uint8_t colour) {
  Console& pc = screen.Screen;
  TimeOfDay now = pc.ReadTime();
  pc.SetColour(colour::kLightBlue);
  Text stamp = FormatClock(now.Hour, now.Minute, now.Second, now.Hundredths);
  stamp.AppendChar(' ');
  pc.Write(stamp);
  pc.SetColour(colour);
  pc.Write(message);
  pc.SetColour(colour::kBlue);
  pc.WriteChar(kBlock);
  uint8_t column = 0;
  uint8_t row = 0;
  pc.ReadCursor(column, row);
  // WriteChar has left the cursor just past the block. One column back puts it on the block again,
  // where EndStep writes over it.
  pc.MoveCursor(static_cast<uint8_t>(column - 1), row);
}

}  // namespace

Text FormatClock(uint16_t hour, uint16_t minute, uint16_t second, uint16_t hundredths) {
  Text t;
  t.AppendNumber(hour).AppendChar(':').AppendTwoDigits(minute).AppendChar(':');
  t.AppendTwoDigits(second).AppendChar('.').AppendTwoDigits(hundredths);
  return t;
}

void ShowStep(StatusConsole& screen, const Text& message, uint8_t colour) {
  DrawLine(screen, message, colour);
  // The draw gives 0 to 7, so the pause runs from 8 to 15.
  screen.Screen.Pause(static_cast<uint16_t>(8 + screen.Random.Random(8)));
  screen.Screen.SetColour(colour::kLightGrey);
}

void ShowProgress(StatusConsole& screen, const Text& message, uint8_t colour) {
  uint8_t column = 0;
  uint8_t row = 0;
  screen.Screen.ReadCursor(column, row);
  // Nothing is erased: a shorter message leaves the end of the longer one standing.
  screen.Screen.MoveCursor(1, row);
  DrawLine(screen, message, colour);
  screen.Screen.SetColour(colour::kLightGrey);
}

void EndStep(StatusConsole& screen) {
  screen.Screen.SetColour(colour::kBlack);
  screen.Screen.WriteChar(kBlock);
  screen.Screen.SetColour(colour::kLightGrey);
  screen.Screen.EndRow();
}

void ShowDone(StatusConsole& screen, const Text& message, uint8_t colour) {
  ShowStep(screen, message, colour);
  EndStep(screen);
}

uint8_t ProgressColour(uint8_t percent) {
  // Upper bounds are inclusive: 5 is red, 6 magenta.
  if (percent <= 5) return colour::kRed;
  if (percent <= 25) return colour::kMagenta;
  if (percent <= 45) return colour::kLightBlue;
  if (percent <= 65) return colour::kLightCyan;
  if (percent <= 85) return colour::kYellow;
  return colour::kLightGreen;
}

}  // namespace korvo
