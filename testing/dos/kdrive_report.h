// What KDRIVE.EXE's report says of DOSBox's CD unit, the same in every DOSBox test of it.
#pragma once

#include <string>
#include <vector>

namespace korvo::dos::testing {

// The report's head for unit D: holding a data disc of `sectors` sectors, `mib` its size in MiB
// (both patterns): the driver, and DOSBox's device status word 0214h (raw sectors, audio, Red
// Book, the lock's bit clear).
inline std::vector<std::string> DosboxUnitHead(const std::string& sectors, const std::string& mib) {
  return {"D:",
          "  driver           CD-ROM extensions 2\\.23",
          "  state            disc in",
          "  reads            raw sectors, Red Book addresses",
          "  audio            plays; not R-W subchannels, channel control",
          "  mechanism        locked",
          "  medium           unknown, " + sectors + " sectors \\(" + mib + " MiB\\)",
          "  contents         1 track \\(data\\), lead-out at sector " + sectors,
          "  first access     \\d+\\.\\d\\d ms \\(spin-up included\\)"};
}

}  // namespace korvo::dos::testing
