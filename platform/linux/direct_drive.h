// Linux: one optical drive opened read-only and without blocking (so an open tray stays open),
// read with O_DIRECT so that every read reaches the drive and none comes from the page cache.
#pragma once

#include <stdint.h>

#include <string>

#include "platform/drive_host.h"

namespace korvo::linux_pc {

class DirectDrive final : public drive::DrivePort {
 public:
  DirectDrive() = default;
  ~DirectDrive();
  DirectDrive(const DirectDrive&) = delete;
  DirectDrive& operator=(const DirectDrive&) = delete;

  /// 0 when open, else the errno of the open (EACCES without permission).
  int Open(const std::string& path);
  int Descriptor() const { return fd_; }
  /// CDROM_DRIVE_STATUS of the open drive; kUnknown when the drive cannot say.
  drive::DriveState Status();
  /// The disc as the drive's identity found it: its size in sectors (0 when unknown), and the
  /// kernel's media changes so far taken as seen, so that a later one is the test's own.
  void Settle(uint32_t capacity);

  drive::ReadResult Read(uint32_t lba, uint16_t sectors) override;
  const uint8_t* Bytes() override { return static_cast<const uint8_t*>(buffer_); }
  uint64_t Microseconds() override;
  bool ProcessorMicroseconds(uint64_t& microseconds) override;

 private:
  drive::ReadResult Classify(int error);
  // Whether the disc in the drive is not the one Settle saw: the kernel saw a change since
  // (the same disc put back too), or the disc's size is another.
  bool Changed();
  // Whether the block device still is in sysfs.
  bool Present();

  int fd_ = -1;
  void* buffer_ = nullptr;
  uint32_t capacity_ = 0;
};

}  // namespace korvo::linux_pc
