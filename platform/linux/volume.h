// Linux: the primary volume descriptor of a medium, read from a device or an image file.
#pragma once

#include <stdint.h>

#include <string>

#include "platform/drive_host.h"

namespace korvo::linux_pc {

struct VolumeInfo {
  std::string VolumeId;   // bytes 40..71 of sector 16, trailing blanks removed
  uint8_t Abstract[37];   // bytes 739..775 of sector 16, as stored (blanks kept)
};

// Reads sector 16 of source (opened read-only and non-blocking) and checks the "CD001"
// signature. False, with out untouched, when the source is missing, unreadable, short or
// has no such descriptor; never blocks on a FIFO or a device without a medium.
// An optical drive is asked for its state first: reading an empty drive would make the kernel
// log an I/O error.
bool ReadVolume(const std::string& source, VolumeInfo& out);

// The volume identifier that udev found on device, from its /dev/disk/by-label link (beside
// device's folder), for a user who may not read the device. False when there is none.
bool ReadUdevLabel(const std::string& device, std::string& label);

// What CDROM_DRIVE_STATUS says of the drive open as fd; kUnknown when the drive cannot say.
drive::DriveState AskDriveState(int fd);

}  // namespace korvo::linux_pc
