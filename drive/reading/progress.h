// A phase's status line: its percentage, and for a phase that reads the disc the time it has
// left and the sectors found unreadable so far. On a terminal the line is redrawn in place (when the percentage
// moves, and once a second for the time left); in plain output, where a line shows only once
// it ends, a long phase ends one at every tenth.
#pragma once

#include <stdint.h>

#include "base/text.h"
#include "console/console.h"
#include "platform/drive_host.h"

namespace korvo::drive {

// What fits on a row after the time stamp (up to 12 columns) and the step's block: a longer
// status line would wrap, and in plain output every redraw of it would leave a row of its own.
constexpr uint16_t kStatusColumns = 66;

// A drive's line that says one thing: "/dev/sr0: " and the words, shown done; at most `most`
// bytes of it.
void ShowDriveLine(StatusConsole& screen, const Text& device, const Text& words, uint8_t colour,
                   uint16_t most = Text::kMax);

class PhaseLine {
 public:
  // total: the units of work (sectors, reads); long_phase: a phase that reads the disc.
  PhaseLine(StatusConsole& screen, DrivePort& port, const Text& device, const char* phase, uint64_t total,
            bool rewrites, bool long_phase);
  // done units of total so far, and the sectors found unreadable.
  void Advance(uint64_t done, uint32_t unreadable = 0);
  // Ends the line at 100 %, or where it stood when the phase stopped.
  void End();

 private:
  Text Message(uint8_t percent, uint64_t done) const;
  void Draw(uint8_t percent, uint64_t done);

  StatusConsole& screen_;
  DrivePort& port_;
  Text label_;
  uint64_t total_;
  bool rewrites_;
  bool long_;
  uint64_t start_;
  uint64_t drawn_at_ = 0;
  uint16_t drawn_length_ = 0;
  uint8_t shown_ = 0;
  uint32_t unreadable_ = 0;
  bool open_ = true;  // a status line of the phase is open
};

}  // namespace korvo::drive
