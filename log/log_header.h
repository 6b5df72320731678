// The log's header and its elapsed-time lines.
#pragma once

#include <stdint.h>

#include "platform/text.h"
#include "run/run_state.h"

namespace korvo {

void WriteLogHeader(RunState& run);
// "Log created 2009/05/22 9:05:07".
Text CreationLine(const LogCreatedState& created);

// Hundredths of a second from start to end, counting a run over midnight as going on.
uint32_t ElapsedHundredths(const TimeOfDay& start, const TimeOfDay& end);
// Reads the time and logs label + seconds + "s, " + hundredths + "ms".
void WriteElapsed(RunState& run, const Text& label, const TimeOfDay& start);

}  // namespace korvo
