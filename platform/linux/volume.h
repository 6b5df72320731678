// Linux: the primary volume descriptor of a medium, read from a device or an image file.
#pragma once

#include <stdint.h>

#include <string>

namespace korvo::linux_pc {

struct VolumeInfo {
  std::string VolumeId;   // bytes 40..71 of sector 16, trailing blanks removed
  uint8_t Abstract[37];   // bytes 739..775 of sector 16, as stored (blanks kept)
};

// Reads sector 16 of source (opened read-only and non-blocking) and checks the "CD001"
// signature. False, with out untouched, when the source is missing, unreadable, short or
// has no such descriptor; never blocks on a FIFO or a device without a medium.
bool ReadVolume(const std::string& source, VolumeInfo& out);

}  // namespace korvo::linux_pc
