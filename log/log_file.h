// The numbered log file: choosing its name, creating it, and appending to it.
#pragma once

#include <stdint.h>

#include "base/text.h"
#include "state/run_state.h"

namespace korvo {

// The number's decimal text, at least three digits: 1 gives 001, 1000 gives 1000.
Text MakeLogNumber(int32_t number);
// "korvo" + number text + ".txt".
Text LogFileName(const Text& log_number);

// Counts the old logs, takes the lowest free number, creates the log and reopens it for appending.
void OpenLog(RunState& run);
// Closes the log and names the saved file on the screen.
void CloseLog(RunState& run);

// Appends text to the log without ending the line; lost when the log is not open.
void WriteLog(RunState& run, const Text& text);
// Appends text and a line end.
void WriteLogLine(RunState& run, const Text& text);
void EndLogLine(RunState& run);

}  // namespace korvo
