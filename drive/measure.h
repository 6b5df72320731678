// The drive test itself: the first access, the speed across the disc and the access times,
// each phase on its own status line, over one drive opened beneath the boundary.
#pragma once

#include <stdint.h>

#include "drive/figures.h"
#include "drive/media.h"
#include "base/text.h"
#include "console/console.h"
#include "platform/drive_host.h"

namespace korvo::drive {

struct TestPlan {
  Text Device;               // the name the status lines give the drive: "/dev/sr0"
  uint32_t Capacity = 0;     // sectors of 2048 bytes
  uint32_t ZoneSectors = 0;  // how much each zone reads
  uint32_t BufferKib = 0;    // the drive's buffer, 0 when unknown
  uint32_t SeekStart = 1;    // start value of the random positions
  MediumFamily Family = MediumFamily::kUnknown;
};

// Runs every phase in turn until one finds the disc or the drive gone. Every sector that
// fails is tried once more before it counts as unreadable.
void TestDrive(StatusConsole& screen, DrivePort& port, const TestPlan& plan, DriveFigures& figures);

}  // namespace korvo::drive
