// The drive test itself: the first access, the speed across the disc (its zones, or the whole
// disc scanned), what failed read again, the access times and the burst rate, each phase on
// its own status line, over one drive opened beneath the boundary, in bounded time.
#pragma once

#include <stdint.h>

#include "base/text.h"
#include "console/console.h"
#include "drive/reading/surface.h"
#include "drive/record/figures.h"
#include "drive/record/media.h"
#include "platform/drive_host.h"

namespace korvo::drive {

struct TestPlan {
  Text Device;               // the name the status lines give the drive: "/dev/sr0"
  uint32_t Capacity = 0;     // sectors of 2048 bytes
  uint32_t ZoneSectors = 0;  // how much each zone reads
  uint32_t BufferKib = 0;    // the drive's buffer, 0 when unknown
  uint32_t SeekStart = 1;    // start value of the random positions
  MediumFamily Family = MediumFamily::kUnknown;
  bool Scan = false;              // every sector, its speed as samples, in place of the zones
  uint32_t TimeLimitSeconds = 0;  // 0: the default limit (surface.h)
  bool Rewrites = true;           // the screen redraws a status line in place
  // Where what the scan reads is kept beyond the run, or null; its map (the figures') then
  // holds what earlier runs left to read, and only that is read.
  ReadKeeper* Keeper = nullptr;
};

// Runs every phase in turn until the disc or the drive is gone, the time runs out or the run
// is asked to end; the figures hold what was measured until then.
void TestDrive(StatusConsole& screen, DrivePort& port, const TestPlan& plan, StopRequest& stop,
               DriveFigures& figures);

}  // namespace korvo::drive
