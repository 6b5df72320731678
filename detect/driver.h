// The CD-ROM extensions' drive count, drive letters and version.
#pragma once

#include <stdint.h>

#include "platform/interrupts.h"
#include "state/run_state.h"

namespace korvo {

// Takes DetectStart and asks for the drive count; leaves the count's status line open.
uint16_t DetectDevices(RunState& run);
// Keeps FirstUnit and UnitCount and logs the drive letters.
void LoadDeviceLabels(RunState& run);
// Checks the driver's signature on the first drive; true when found, with its version logged.
bool SearchDeviceDriver(RunState& run);

// One past the last CD unit. Units are the drive numbers FirstUnit up to this; it never
// passes 256, so an 8-bit unit loop always ends.
uint16_t UnitEnd(const RunState& run);

}  // namespace korvo
