// The options and exit codes that a program's help lists, read back from any text laid out
// like it (the help itself, a rendered manual page, the DOS README): so that each can be
// compared with the help the program really prints.
#pragma once

#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testing/shared/scratch.h"

namespace korvo::usage_text {

struct ExitRow {
  std::string Code;
  std::string Meaning;  // blanks folded, continuation lines joined
  bool operator==(const ExitRow&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ExitRow& row) {
  return out << row.Code << "  " << row.Meaning;
}

using testkit::TextLines;

inline std::string Folded(const std::string& s) {
  std::string out = std::regex_replace(s, std::regex("\\s+"), " ");
  if (!out.empty() && out.front() == ' ') out.erase(0, 1);
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The synopsis of every option row: indent blanks (or up to four more, where a long option
// stands in line with the long ones after a short one's place), a word that starts with lead
// ('-' or '/'), and what follows it up to the next run of two blanks ("--json [FILE]").
inline std::vector<std::string> OptionRows(const std::vector<std::string>& lines, size_t indent, char lead) {
  std::regex row("^ {" + std::to_string(indent) + "," + std::to_string(indent + 4) + "}(\\" + std::string(1, lead) +
                 "\\S.*?)( {2,}.*)?$");
  std::vector<std::string> synopses;
  std::smatch m;
  for (const std::string& line : lines) {
    if (std::regex_match(line, m, row)) synopses.push_back(m[1]);
  }
  return synopses;
}

// The rows "CODE  meaning" at indent blanks from lines[begin] on: blank lines and a preamble
// before the first row are passed over, a more deeply indented line continues a row's
// meaning, and any other line ends the list.
inline std::vector<ExitRow> ExitRows(const std::vector<std::string>& lines, size_t begin, size_t indent) {
  std::regex row("^ {" + std::to_string(indent) + "}(\\d+) {2,}(\\S.*)$");
  std::regex more("^ {" + std::to_string(indent + 1) + ",}(\\S.*)$");
  std::vector<ExitRow> rows;
  std::smatch m;
  for (size_t i = begin; i < lines.size(); ++i) {
    if (Folded(lines[i]).empty()) continue;
    if (std::regex_match(lines[i], m, row)) {
      rows.push_back({m[1], Folded(m[2])});
    } else if (!rows.empty() && std::regex_match(lines[i], m, more)) {
      rows.back().Meaning = Folded(rows.back().Meaning + " " + std::string(m[1]));
    } else if (!rows.empty()) {
      break;
    }
  }
  return rows;
}

// The index of the first line that starts with prefix, or lines.size().
inline size_t LineStarting(const std::vector<std::string>& lines, const std::string& prefix, size_t from = 0) {
  for (size_t i = from; i < lines.size(); ++i) {
    if (lines[i].rfind(prefix, 0) == 0) return i;
  }
  return lines.size();
}

}  // namespace korvo::usage_text
