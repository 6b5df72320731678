// Reading the status lines back off the simulated screen.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/sim/sim_pc.h"

namespace korvo::sim {

struct StatusLine {
  std::string Stamp;
  std::string Message;
  uint8_t Colour = 0;  // of the message's first cell
  bool operator==(const StatusLine& o) const { return Message == o.Message && Colour == o.Colour; }
};

// The status lines among the screen's rows: rows that start with a time stamp.
std::vector<StatusLine> StatusLines(const ScreenModel& screen);
// The same, message and colour only, as "message|colour" for readable test failures.
std::vector<std::string> StatusTexts(const ScreenModel& screen);

}  // namespace korvo::sim
