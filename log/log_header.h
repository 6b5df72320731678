// The log's header and its elapsed-time lines.
#pragma once

#include <stdint.h>

#include "base/text.h"
#include "state/run_state.h"

namespace korvo {

void WriteLogHeader(RunState& run);
// "Log created 2009/05/22 9:05:07".
Text CreationLine(const LogCreatedState& created);

// Whole hundredths of a second from start to end on the clock that never goes back, so that
// a wall clock set back or forward (summer time, a time server) changes nothing.
uint32_t ElapsedHundredths(const Stamp& start, const Stamp& end);
// Reads that clock and logs label + seconds + "s, " + hundredths + "ms".
void WriteElapsed(RunState& run, const Text& label, const Stamp& start);

}  // namespace korvo
