#include "survey/survey.h"

#include "console/console.h"

namespace korvo {

void SurveyStep(RunState& run) {
  ShowStep(run, "searching media structure", colour::kLightGrey);
  for (uint8_t d = 1; d <= kLastBestDrive; ++d) run.BestSize[d] = 0;
  SurveyMedia(run);
}

void SurveyMedia(RunState&) {}

}  // namespace korvo
