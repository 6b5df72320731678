#include "platform/linux/direct_drive.h"

#include <climits>  // <linux/cdrom.h> uses INT_MAX without including it
#include <errno.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include "platform/linux/mmc_queries.h"
#include "platform/linux/volume.h"

namespace korvo::linux_pc {

using drive::DriveState;
using drive::ReadResult;

DirectDrive::~DirectDrive() {
  if (fd_ >= 0) close(fd_);
  free(buffer_);
}

int DirectDrive::Open(const std::string& path) {
  if (buffer_ == nullptr && posix_memalign(&buffer_, 4096, drive::kRequestBytes) != 0) {
    buffer_ = nullptr;
    return ENOMEM;
  }
  // O_NONBLOCK: without it the kernel closes an open tray and fails on an empty drive.
  fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_DIRECT | O_CLOEXEC);
  return fd_ < 0 ? errno : 0;
}

DriveState DirectDrive::Status() { return AskDriveState(fd_); }

void DirectDrive::Settle(uint32_t capacity) {
  capacity_ = capacity;
  // The kernel keeps a change for the next to ask, and the open itself may have seen one.
  (void)ioctl(fd_, CDROM_MEDIA_CHANGED, CDSL_CURRENT);
}

// A disc changed while the device is open makes the drive answer the next command with a
// unit attention (or "medium not present" first: QEMU's IDE drive); the kernel then refuses
// reads until someone asks whether the medium changed. So a failed read asks, before it
// counts as a bad sector.
bool DirectDrive::Changed() {
  if (ioctl(fd_, CDROM_MEDIA_CHANGED, CDSL_CURRENT) == 1) return true;
  uint32_t now = 0;
  return capacity_ != 0 && ReadCapacity(fd_, now) && now != capacity_;
}

bool DirectDrive::Present() {
  struct stat st {};
  if (fstat(fd_, &st) != 0) return false;
  std::string node = "/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
  return access(node.c_str(), F_OK) == 0;
}

// A failed read does not say whether the sector is bad or the disc gone or changed: the drive's
// state and the kernel's media changes do.
ReadResult DirectDrive::Classify(int error) {
  if (error == ENODEV || error == ENXIO) return ReadResult::kDriveGone;
  int status = ioctl(fd_, CDROM_DRIVE_STATUS, CDSL_CURRENT);
  if (status < 0) return errno == ENODEV || errno == ENXIO ? ReadResult::kDriveGone : ReadResult::kMediumGone;
  if (status == CDS_DISC_OK) return Changed() ? ReadResult::kMediumChanged : ReadResult::kUnreadable;
  // An unplugged drive reads as an open tray until the kernel lets go of it and its number
  // leaves sysfs, a little later: the test is over either way, so wait for that half a second.
  for (int i = 0; i < 10; ++i) {
    if (!Present()) return ReadResult::kDriveGone;
    struct timespec pause {0, 50 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  return Present() ? ReadResult::kMediumGone : ReadResult::kDriveGone;
}

ReadResult DirectDrive::Read(uint32_t lba, uint16_t sectors) {
  size_t bytes = size_t{sectors} * drive::kSectorBytes;
  if (bytes > drive::kRequestBytes) bytes = drive::kRequestBytes;
  off_t at = static_cast<off_t>(lba) * drive::kSectorBytes;
  ssize_t got;
  do {
    got = pread(fd_, buffer_, bytes, at);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(bytes)) return ReadResult::kOk;
  // A short read past what the disc now holds is a sector that cannot be had.
  return Classify(got < 0 ? errno : EIO);
}

uint64_t DirectDrive::Microseconds() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

bool DirectDrive::ProcessorMicroseconds(uint64_t& microseconds) {
  struct rusage usage {};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return false;
  auto us = [](const struct timeval& tv) {
    return static_cast<uint64_t>(tv.tv_sec) * 1000000u + static_cast<uint64_t>(tv.tv_usec);
  };
  microseconds = us(usage.ru_utime) + us(usage.ru_stime);
  return true;
}

}  // namespace korvo::linux_pc
