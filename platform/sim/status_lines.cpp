/*
 * Turns the simulated screen's rows back into status lines, so that tests can compare message and
 * colour while the time stamps, which StatusTexts drops, may vary.
 */
#include "platform/sim/status_lines.h"

namespace korvo::sim {

namespace {

bool IsStamp(const std::string& s) {
  // H:MM:SS.hh or HH:MM:SS.hh
  size_t colon = s.find(':');
  // For 9:05:07.03 colon is 1 and the size 10; testing the size first keeps both later indexes in
  // range.
  return (colon == 1 || colon == 2) && s.size() == colon + 9 && s[colon + 3] == ':' && s[colon + 6] == '.';
}

}  // namespace

std::vector<StatusLine> StatusLines(const ScreenModel& screen) {
  std::vector<StatusLine> lines;
  for (const auto& row : screen.History()) {
    std::string text;
    size_t i = 0;
    while (i < row.size() && row[i].Char != ' ') text += static_cast<char>(row[i++].Char);
    if (!IsStamp(text) || i >= row.size()) continue;
    StatusLine line;
    line.Stamp = text;
    size_t start = i + 1;
    // Blanks before the block stay in the message, so expected texts must carry them too.
    for (size_t j = start; j < row.size() && row[j].Char != kBlock; ++j)
      line.Message += static_cast<char>(row[j].Char);
    line.Colour = start < row.size() ? row[start].Colour : 0;
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> StatusTexts(const ScreenModel& screen) {
  std::vector<std::string> out;
  for (const StatusLine& l : StatusLines(screen)) out.push_back(l.Message + "|" + std::to_string(l.Colour));
  return out;
}

}  // namespace korvo::sim
