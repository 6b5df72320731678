// The boundary beneath the drive test: one optical drive opened for reading, and a clock.
#pragma once

#include <stdint.h>

namespace korvo::drive {

enum class ReadResult : uint8_t {
  kOk,
  kUnreadable,  // the drive holds its disc but could not read these sectors
  kMediumGone,  // the disc was taken out, the tray opened, or the drive is no longer ready
  kDriveGone,   // the device itself went away
};

class DrivePort {
 public:
  /// Reads sectors (at most 32, 64 KiB) at lba from the drive itself, past every cache of the
  /// system, into the port's own buffer. kOk, or what stopped the read.
  virtual ReadResult Read(uint32_t lba, uint16_t sectors) = 0;
  /// Microseconds on a clock that never goes back.
  virtual uint64_t Microseconds() = 0;

 protected:
  ~DrivePort() = default;
};

}  // namespace korvo::drive
