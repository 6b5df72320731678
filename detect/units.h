// Classifying each CD unit through the DOS device IOCTL, and reading its abstract file name.
#pragma once

#include "base/text.h"
#include "state/run_state.h"

namespace korvo {

void RecognizeUnits(RunState& run);
void LoadUnitInformation(RunState& run);

// "D:\" for a drive number.
Text UnitRoot(DriveNumber drive);

}  // namespace korvo
