// The run sequence: the one pass from start-up to the wait for Enter.
#pragma once

#include "platform/platform.h"
#include "state/run_state.h"

namespace korvo {

// The exit codes: 0 for a run whose log holds every line; kExitLogLost when the log could not
// be created or a line could not be written to it; 255 for a Ctrl-C (the platform's).
constexpr uint8_t kExitLogLost = 1;

// The banner's first row, "Korvo v0.39".
Text VersionText();

// The whole run on the given machine; ends with pc.Exit.
void RunKorvo(Platform& pc);
// The same on a record the caller made, so that a test can look at it afterwards.
void RunSequence(RunState& run);

}  // namespace korvo
