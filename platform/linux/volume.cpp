/*
 * Finds a disc's name in two independent ways. ReadVolume opens the medium, rules out unsuitable
 * file types and drives without a ready disc, then reads one sector and fills the result once the
 * sector has passed its check. ReadUdevLabel never opens the device: it compares device numbers
 * through the links that udev keeps. AskDriveState works on a descriptor that stays the caller's
 * to close.
 */
#include "platform/linux/volume.h"

#include <climits>  // <linux/cdrom.h> uses INT_MAX without it
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace korvo::linux_pc {

using drive::DriveState;

namespace {

// ISO 9660 leaves the first 16 sectors to the system, so the descriptors start at byte 32768.
constexpr off_t kDescriptorOffset = 16 * 2048;
constexpr size_t kSectorSize = 2048;
constexpr size_t kVolumeIdAt = 40;
constexpr size_t kVolumeIdSize = 32;
constexpr size_t kAbstractAt = 739;

// Closes the file on whichever return ReadVolume takes. Copying is off because two owners would
// close the same descriptor twice.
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
    // Position and count both move on with got: after 512 bytes it asks for 1536 more at 33280.
    ssize_t n = pread(fd, sector + got, kSectorSize - got, kDescriptorOffset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    // Zero is end of file: an image shorter than 17 sectors (34816 bytes) fails here.
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return got == kSectorSize;
}

bool IsPrimaryDescriptor(const uint8_t* sector) {
  // Type 1 marks the primary descriptor, and the last byte is the structure version; a
  // supplementary one has type 2 with the same "CD001".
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
  if (S_ISBLK(st.st_mode)) {
    DriveState state = AskDriveState(fd.Get());
    // kUnknown goes on to the read: a loop device, for one, cannot answer the question, yet its
    // bytes can be read.
    if (state != DriveState::kUnknown && state != DriveState::kDiscIn) return false;
  }
  uint8_t sector[kSectorSize];
  if (!ReadSector(fd.Get(), sector) || !IsPrimaryDescriptor(sector)) return false;

  // The field is padded with blanks: "KORVOTEST" comes out 9 long, and a field of blanks gives an
  // empty identifier.
  size_t id_length = kVolumeIdSize;
  while (id_length > 0 && sector[kVolumeIdAt + id_length - 1] == ' ') --id_length;
  out.VolumeId.assign(reinterpret_cast<const char*>(sector + kVolumeIdAt), id_length);
  std::memcpy(out.Abstract, sector + kAbstractAt, sizeof(out.Abstract));
  return true;
}

DriveState AskDriveState(int fd) {
  // A failed call returns -1, which matches no case and so ends as kUnknown.
  switch (ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT)) {
    case CDS_NO_DISC:
      return DriveState::kNoDisc;
    case CDS_TRAY_OPEN:
      return DriveState::kTrayOpen;
    case CDS_DRIVE_NOT_READY:
      return DriveState::kNotReady;
    case CDS_DISC_OK:
      return DriveState::kDiscIn;
    default:  // not a CD-ROM drive, or one that cannot tell
      return DriveState::kUnknown;
  }
}

namespace {

constexpr size_t kMaxLabelLinks = 1024;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// udev writes unsafe bytes of a label as \xNN, blanks included.
std::string UnescapeUdev(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    // An escape needs all four characters; a cut-off "\x2" at the end is copied as it stands.
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && HexDigit(name[i + 2]) >= 0 &&
        HexDigit(name[i + 3]) >= 0) {
      out += static_cast<char>(HexDigit(name[i + 2]) * 16 + HexDigit(name[i + 3]));
      // Together with the loop's own step this skips the whole escape, so a decoded backslash is
      // not read as the start of another.
      i += 3;
    } else {
      out += name[i];
    }
  }
  return out;
}

}  // namespace

bool ReadUdevLabel(const std::string& device, std::string& label) {
  struct stat dev {};
  if (device.empty() || stat(device.c_str(), &dev) != 0 || !S_ISBLK(dev.st_mode)) return false;
  size_t slash = device.rfind('/');
  // "/dev/sr0" leads to "/dev/disk/by-label"; a device without a slash is taken from the current
  // folder.
  std::string folder = (slash == std::string::npos ? std::string(".") : device.substr(0, slash)) + "/disk/by-label";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  size_t seen = 0;
  while (struct dirent* e = readdir(dir)) {
    if (++seen > kMaxLabelLinks) break;
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat target {};
    // stat follows the link, so a dangling one fails and is passed over. st_rdev is the number of
    // the device itself, while st_dev would be that of the file system holding the node.
    if (stat((folder + "/" + name).c_str(), &target) != 0 || !S_ISBLK(target.st_mode) ||
        target.st_rdev != dev.st_rdev)
      continue;
    label = UnescapeUdev(name);
    found = true;
    break;
  }
  closedir(dir);
  return found;
}

}  // namespace korvo::linux_pc
