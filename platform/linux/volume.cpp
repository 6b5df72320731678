#include "platform/linux/volume.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace korvo::linux_pc {

namespace {

constexpr off_t kDescriptorOffset = 16 * 2048;
constexpr size_t kSectorSize = 2048;
constexpr size_t kVolumeIdAt = 40;
constexpr size_t kVolumeIdSize = 32;
constexpr size_t kAbstractAt = 739;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// A short read can come in pieces from a device; a bounded number of tries, then give up.
bool ReadSector(int fd, uint8_t* sector) {
  size_t got = 0;
  for (int tries = 0; got < kSectorSize && tries < 16; ++tries) {
    ssize_t n = pread(fd, sector + got, kSectorSize - got, kDescriptorOffset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return got == kSectorSize;
}

bool IsPrimaryDescriptor(const uint8_t* sector) {
  return sector[0] == 1 && std::memcmp(sector + 1, "CD001", 5) == 0 && sector[6] == 1;
}

}  // namespace

bool ReadVolume(const std::string& source, VolumeInfo& out) {
  if (source.empty()) return false;
  // O_NONBLOCK: an optical drive without a disc must fail at once, not close its tray.
  Descriptor fd(open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.Get() < 0) return false;
  struct stat st {};
  if (fstat(fd.Get(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) return false;
  uint8_t sector[kSectorSize];
  if (!ReadSector(fd.Get(), sector) || !IsPrimaryDescriptor(sector)) return false;

  size_t id_length = kVolumeIdSize;
  while (id_length > 0 && sector[kVolumeIdAt + id_length - 1] == ' ') --id_length;
  out.VolumeId.assign(reinterpret_cast<const char*>(sector + kVolumeIdAt), id_length);
  std::memcpy(out.Abstract, sector + kAbstractAt, sizeof(out.Abstract));
  return true;
}

}  // namespace korvo::linux_pc
