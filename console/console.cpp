#include "console/console.h"

#include "platform/platform.h"

namespace korvo {

namespace {

// Steps 1 to 5 of a status line: stamp, blank, message, blue block, cursor back on the block.
void DrawLine(RunState& run, const Text& message, uint8_t colour) {
  Platform& pc = run.Pc;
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
  pc.MoveCursor(static_cast<uint8_t>(column - 1), row);
}

}  // namespace

Text FormatClock(uint16_t hour, uint16_t minute, uint16_t second, uint16_t hundredths) {
  Text t;
  t.AppendNumber(hour).AppendChar(':').AppendTwoDigits(minute).AppendChar(':');
  t.AppendTwoDigits(second).AppendChar('.').AppendTwoDigits(hundredths);
  return t;
}

void ShowStep(RunState& run, const Text& message, uint8_t colour) {
  DrawLine(run, message, colour);
  run.Pc.Pause(static_cast<uint16_t>(8 + run.Random.Random(8)));
  run.Pc.SetColour(colour::kLightGrey);
}

void ShowProgress(RunState& run, const Text& message, uint8_t colour) {
  uint8_t column = 0;
  uint8_t row = 0;
  run.Pc.ReadCursor(column, row);
  run.Pc.MoveCursor(1, row);
  DrawLine(run, message, colour);
  run.Pc.SetColour(colour::kLightGrey);
}

void EndStep(RunState& run) {
  run.Pc.SetColour(colour::kBlack);
  run.Pc.WriteChar(kBlock);
  run.Pc.SetColour(colour::kLightGrey);
  run.Pc.EndRow();
}

void ShowDone(RunState& run, const Text& message, uint8_t colour) {
  ShowStep(run, message, colour);
  EndStep(run);
}

}  // namespace korvo
