#include "platform/linux/unit_files.h"

#include <climits>  // <linux/cdrom.h> uses INT_MAX without it
#include <errno.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/linux/beneath.h"
#include "platform/linux/dos_path.h"
#include "platform/linux/folder_listing.h"
#include "platform/linux/volume.h"

namespace korvo::linux_pc {

namespace {

// glibc's fstat asks newfstatat with an empty path, which the kernel copies in and looks up;
// the transfer benchmark times this call 6000 times a unit. x86-64's own fstat fills the same
// struct stat.
int StatOpen(int fd, struct stat& st) {
#if defined(__x86_64__) && defined(SYS_fstat)
  return static_cast<int>(syscall(SYS_fstat, fd, &st));
#else
  return fstat(fd, &st);
#endif
}

}  // namespace

int ListBelowRoot(int root_fd, const Text& pattern, const Text* label,
                  std::vector<SearchEntry>& out) {
  out.clear();
  FolderStream stream;
  int result = ListBelowRoot(root_fd, pattern, label, stream);
  SearchEntry entry;
  while (result == code::kOk && (result = stream.Next(entry)) == code::kOk) out.push_back(entry);
  return result == code::kNoMoreFiles ? code::kOk : result;
}

int ListBelowRoot(int root_fd, const Text& pattern, const Text* label, FolderStream& out) {
  out.Close();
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
  return out.Open(dir_fd, match, view);
}

bool FileBelowRoot(const Text& name, std::string& below) {
  uint8_t drive = 0;
  std::vector<std::string> parts;
  std::string last;
  if (!SplitDosPath(name, drive, parts, last)) return false;
  parts.push_back(last);
  return JoinBeneath(parts, below);
}

namespace {

// O_NONBLOCK: a FIFO or a device opens at once and is then turned away by RegularOnly.
constexpr int kFileFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;

int RegularOnly(int result, int fd, Handle& handle, int64_t& size) {
  handle = kNoHandle;
  size = 0;
  if (result != code::kOk) return result;
  struct stat st;
  if (StatOpen(fd, st) != 0) {
    int error = errno;
    close(fd);
    return CodeOfErrno(error);
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return code::kAccessDenied;  // as DOS answers for opening a folder or a device
  }
  handle = fd;
  size = static_cast<int64_t>(st.st_size);
  return code::kOk;
}

}  // namespace

int OpenFileBeneath(int root_fd, const std::string& below, Handle& handle, int64_t& size) {
  int fd = -1;
  int result = OpenJoinedBeneath(root_fd, below, kFileFlags, fd);
  return RegularOnly(result, fd, handle, size);
}

int OpenFileInFolder(int folder_fd, const char* name, Handle& handle, int64_t& size) {
  int fd = -1;
  int result = OpenInFolder(folder_fd, name, kFileFlags, fd);
  return RegularOnly(result, fd, handle, size);
}

int OpenBelowRoot(int root_fd, const Text& name, Handle& handle) {
  handle = kNoHandle;
  std::string below;
  if (!FileBelowRoot(name, below)) return code::kPathNotFound;
  int64_t size = 0;
  return OpenFileBeneath(root_fd, below, handle, size);
}

int DriveStatusCode(int device_fd) {
  int status = ioctl(device_fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
  if (status == CDS_NO_DISC || status == CDS_TRAY_OPEN || status == CDS_DRIVE_NOT_READY)
    return code::kDriveNotReady;
  return code::kOk;
}

UnitFiles::UnitFiles(UnitTable& units) : units_(units) {}

UnitFiles::~UnitFiles() {
  for (OpenUnit& unit : open_) {
    ReleaseFolder(unit);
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
  const LinuxUnit* found = drive < kDrives ? units_.Find(drive) : nullptr;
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
    unit->WholeFileSystem = found->WholeFileSystem;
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

int UnitFiles::List(const Text& pattern, FolderStream& out) {
  out.Close();
  OpenUnit* unit = nullptr;
  int result = Ready(pattern, true, unit);
  if (result != code::kOk) return result;
  return ListBelowRoot(unit->Root, pattern, unit->Labelled ? &unit->Label : nullptr, out);
}

void UnitFiles::ReleaseFolder(OpenUnit& unit) {
  if (unit.Folder >= 0) close(unit.Folder);
  unit.Folder = -1;
}

// The file opens by its last part in its folder, which was resolved below the root as the
// whole path would be: a plain name cannot lead out of the folder, and openat2 still refuses
// a link or a mount in its place. On a mount of part of a file system, a folder moved out of
// the mount would take the held descriptor with it: there every open resolves the whole path.
// Whatever fails is asked again through the whole path, whose answer stands, so that a folder
// renamed, replaced or removed meanwhile is found afresh and the codes stay those of a full
// resolution.
int UnitFiles::OpenOnUnit(OpenUnit& unit, const Text& name, Handle& handle, int64_t& size) {
  handle = kNoHandle;
  size = 0;
  bool same = unit.Opened.Length() == name.Length() &&
              memcmp(unit.Opened.Data(), name.Data(), name.Length()) == 0;
  if (!same) {
    ReleaseFolder(unit);
    if (!FileBelowRoot(name, unit.Below)) {
      unit.Opened.Clear();
      return code::kPathNotFound;
    }
    size_t slash = unit.Below.rfind('/');
    unit.Leaf = slash == std::string::npos ? 0 : slash + 1;
    unit.Opened = name;
  }
  int folder = unit.Root;
  if (unit.Leaf > 0) {
    if (!unit.WholeFileSystem) return OpenFileBeneath(unit.Root, unit.Below, handle, size);
    if (unit.Folder < 0 &&
        OpenJoinedBeneath(unit.Root, unit.Below.substr(0, unit.Leaf - 1), O_PATH | O_DIRECTORY,
                          unit.Folder) != code::kOk) {
      unit.Folder = -1;
      return OpenFileBeneath(unit.Root, unit.Below, handle, size);
    }
    folder = unit.Folder;
  }
  int result = OpenFileInFolder(folder, unit.Below.c_str() + unit.Leaf, handle, size);
  if (result == code::kOk) return result;
  ReleaseFolder(unit);
  return OpenFileBeneath(unit.Root, unit.Below, handle, size);
}

int UnitFiles::OpenRecords(const Text& name, Handle& handle, int64_t& size) {
  handle = kNoHandle;
  size = 0;
  // The transfer benchmark opens one file thousands of times and times each open: once the
  // unit's root is open, the drive is asked for its status only when an open fails.
  uint8_t drive = 0;
  if (!DosDrive(name, drive) || drive >= kDrives) return code::kPathNotFound;
  OpenUnit& known = open_[drive];
  if (known.Root >= 0) {
    int result = OpenOnUnit(known, name, handle, size);
    if (result == code::kOk || known.Device < 0) return result;
    return DriveStatusCode(known.Device) != code::kOk ? code::kDriveNotReady : result;
  }
  OpenUnit* unit = nullptr;
  int result = Ready(name, false, unit);
  if (result != code::kOk) return result;
  return OpenOnUnit(*unit, name, handle, size);
}

}  // namespace korvo::linux_pc
