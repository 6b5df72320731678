// A disc map as a test compares it: "first+count" and a letter a range, u untried, f failed,
// t trimmed, x unreadable.
#pragma once

#include <string>

#include "drive/record/disc_map.h"

namespace korvo::testkit {

inline std::string Ranges(const drive::DiscMap& map) {
  std::string out;
  drive::SectorRange r;
  for (uint32_t i = 0; map.Range(i, r); ++i) {
    const char* state = r.State == drive::SectorState::kUntried   ? "u"
                        : r.State == drive::SectorState::kFailed  ? "f"
                        : r.State == drive::SectorState::kTrimmed ? "t"
                                                                  : "x";
    out += (out.empty() ? "" : " ") + std::to_string(r.First) + "+" + std::to_string(r.Count) + state;
  }
  return out;
}

}  // namespace korvo::testkit
