// The CD-ROM extensions' drive count, drive letters and version.
#pragma once

#include <stdint.h>

#include "run/run_state.h"

namespace korvo {

// Multiplex and DOS interrupt numbers and the functions used on them.
namespace irq {
constexpr uint8_t kMultiplex = 0x2F;
constexpr uint8_t kDos = 0x21;
constexpr uint16_t kInstallCheck = 0x1500;
constexpr uint16_t kAbstract = 0x1503;
constexpr uint16_t kDriveCheck = 0x150B;
constexpr uint16_t kVersion = 0x150C;
constexpr uint16_t kDriveLetters = 0x150D;
constexpr uint16_t kIoctlRemovable = 0x4408;
constexpr uint16_t kIoctlRemote = 0x4409;
constexpr uint16_t kSignature = 0xADAD;
constexpr uint16_t kRemoteAttribute = 0x1000;
}  // namespace irq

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
