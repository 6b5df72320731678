// The medium survey: a breadth-first walk of every CD unit's medium and the pick of its largest file.
#pragma once

#include "run/run_state.h"

namespace korvo {

// "searching media structure", BestSize cleared, SurveyMedia; the status line stays open.
void SurveyStep(RunState& run);
void SurveyMedia(RunState& run);

}  // namespace korvo
