// Linux: a DOS path on a CD unit ("D:\DIR\NAME") taken apart into its drive and names.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "base/text.h"

namespace korvo::linux_pc {

// The drive of "D:\...": false unless the path starts with a letter, ":" and "\".
bool DosDrive(const Text& path, uint8_t& drive);

// "D:\A\B\NAME" gives drive 3, folders {"A", "B"} and last "NAME". The names stay bytes as
// they stand; empty ones are kept so that the resolver refuses them. False unless the path
// starts with a letter, ":" and "\".
bool SplitDosPath(const Text& path, uint8_t& drive, std::vector<std::string>& folders,
                  std::string& last);

}  // namespace korvo::linux_pc
