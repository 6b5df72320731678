// The run sequence: the one pass from start-up to the wait for Enter.
#pragma once

#include "platform/platform.h"
#include "run/run_state.h"

namespace korvo {

// The banner's first row, "Korvo v0.39".
Text VersionText();

// The whole run on the given machine; ends with pc.Exit(0).
void RunKorvo(Platform& pc);
// The same on a record the caller made, so that a test can look at it afterwards.
void RunSequence(RunState& run);

}  // namespace korvo
