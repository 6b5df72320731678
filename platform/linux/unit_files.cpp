#include "platform/linux/unit_files.h"

#include <climits>  // <linux/cdrom.h> uses INT_MAX without it
#include <errno.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/beneath.h"
#include "platform/linux/dos_path.h"
#include "platform/linux/folder_listing.h"
#include "platform/linux/volume.h"

namespace korvo::linux_pc {

int ListBelowRoot(int root_fd, const Text& pattern, const Text* label,
                  std::vector<SearchEntry>& out) {
  out.clear();
  uint8_t drive = 0;
  std::vector<std::string> folders;
  std::string last;
  if (!SplitDosPath(pattern, drive, folders, last) || last.empty()) return code::kPathNotFound;
  int dir_fd = -1;
  int result = OpenBeneath(root_fd, folders, O_RDONLY | O_DIRECTORY, dir_fd);
  if (result != code::kOk) return result;
  FolderView view;
  view.Root = folders.empty();
  view.OwnAttribute = view.Root ? attr::kFolder : FolderAttribute(folders.back().c_str());
  view.Label = view.Root ? label : nullptr;
  Text match;
  match.Append(last.data(), static_cast<uint16_t>(last.size()));
  return ListFolder(dir_fd, match, view, out);
}

int OpenBelowRoot(int root_fd, const Text& name, Handle& handle) {
  handle = kNoHandle;
  uint8_t drive = 0;
  std::vector<std::string> parts;
  std::string last;
  if (!SplitDosPath(name, drive, parts, last)) return code::kPathNotFound;
  parts.push_back(last);
  int fd = -1;
  // O_NONBLOCK: a FIFO or a device opens at once and is then turned away below.
  int result = OpenBeneath(root_fd, parts, O_RDONLY | O_NONBLOCK | O_NOCTTY, fd);
  if (result != code::kOk) return result;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int error = errno;
    close(fd);
    return CodeOfErrno(error);
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return code::kAccessDenied;  // as DOS answers for opening a folder or a device
  }
  handle = fd;
  return code::kOk;
}

int DriveStatusCode(int device_fd) {
  int status = ioctl(device_fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
  if (status == CDS_NO_DISC || status == CDS_TRAY_OPEN || status == CDS_DRIVE_NOT_READY)
    return code::kDriveNotReady;
  return code::kOk;
}

UnitFiles::UnitFiles(UnitTable& units) : units_(units) {}

UnitFiles::~UnitFiles() {
  for (auto& [drive, unit] : open_) {
    if (unit.Root >= 0) close(unit.Root);
    if (unit.Device >= 0) close(unit.Device);
  }
}

// The order of the checks gives the codes: no such unit 3, no disc 152, not mounted 3.
int UnitFiles::Ready(const Text& path, bool at_root, OpenUnit*& unit) {
  uint8_t drive = 0;
  std::vector<std::string> folders;
  std::string last;
  if (!SplitDosPath(path, drive, folders, last)) return code::kPathNotFound;
  const LinuxUnit* found = units_.Find(drive);
  if (found == nullptr) return code::kPathNotFound;
  unit = &open_[drive];
  if (!found->Device.empty()) {
    if (unit->Device < 0) {
      // Without O_NONBLOCK the open would close an open tray or fail on an empty drive.
      unit->Device = open(found->Device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      if (unit->Device < 0 && errno == ENOMEDIUM) return code::kDriveNotReady;
    }
    if (unit->Device >= 0 && DriveStatusCode(unit->Device) != code::kOk)
      return code::kDriveNotReady;
  }
  if (found->MountPoint.empty()) return code::kPathNotFound;
  if (unit->Root < 0) {
    unit->Root = open(found->MountPoint.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (unit->Root < 0) return CodeOfErrno(errno);
  }
  // Read once, and only for a root listing: the descriptor costs a read of the source.
  if (at_root && folders.empty() && !unit->Labelled && !found->Source.empty()) {
    VolumeInfo volume;
    std::string udev_label;
    if (ReadVolume(found->Source, volume)) {
      unit->Labelled = true;
      unit->Label = DosLabel(volume.VolumeId);
    } else if (ReadUdevLabel(found->Device, udev_label)) {
      // Without access to the drive: the label that udev read for everyone.
      unit->Labelled = true;
      unit->Label = DosLabel(udev_label);
    }
  }
  return code::kOk;
}

int UnitFiles::List(const Text& pattern, std::vector<SearchEntry>& out) {
  out.clear();
  OpenUnit* unit = nullptr;
  int result = Ready(pattern, true, unit);
  if (result != code::kOk) return result;
  return ListBelowRoot(unit->Root, pattern, unit->Labelled ? &unit->Label : nullptr, out);
}

int UnitFiles::OpenRecords(const Text& name, Handle& handle) {
  handle = kNoHandle;
  // The transfer benchmark opens one file thousands of times and times each open: once the
  // unit's root is open, the drive is asked for its status only when an open fails.
  uint8_t drive = 0;
  auto known = DosDrive(name, drive) ? open_.find(drive) : open_.end();
  if (known != open_.end() && known->second.Root >= 0) {
    int result = OpenBelowRoot(known->second.Root, name, handle);
    if (result == code::kOk || known->second.Device < 0) return result;
    return DriveStatusCode(known->second.Device) != code::kOk ? code::kDriveNotReady : result;
  }
  OpenUnit* unit = nullptr;
  int result = Ready(name, false, unit);
  if (result != code::kOk) return result;
  return OpenBelowRoot(unit->Root, name, handle);
}

}  // namespace korvo::linux_pc
