#include "platform/linux/beneath.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/types.h"

namespace korvo::linux_pc {

namespace {

// openat2 answers EAGAIN when a rename or mount raced the lookup; a few retries settle it.
constexpr int kRaceRetries = 8;

bool openat2_missing = false;

bool ValidPart(const std::string& part) {
  if (part.empty() || part == "." || part == "..") return false;
  for (char c : part)
    if (c == '/' || c == '\0') return false;
  return true;
}

constexpr uint64_t kNoLinksNoMounts = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;

int WithOpenat2(int root_fd, const char* path, int flags, uint64_t resolve, int& fd) {
  open_how how{};
  how.flags = static_cast<uint64_t>(flags | O_NOFOLLOW | O_CLOEXEC);
  how.resolve = resolve;
  for (int attempt = 0; attempt < kRaceRetries; ++attempt) {
    long got = syscall(SYS_openat2, root_fd, path, &how, sizeof how);
    if (got >= 0) {
      fd = static_cast<int>(got);
      return code::kOk;
    }
    if (errno != EAGAIN && errno != EINTR) return -errno;
  }
  return -EAGAIN;
}

bool SameDevice(int a, int b) {
  struct stat sa, sb;
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev;
}

// Each part opened with O_NOFOLLOW, so a link anywhere fails with ELOOP or ENOTDIR; a part
// on another device is a mount inside the medium and counts as missing, as RESOLVE_NO_XDEV.
int Stepwise(int root_fd, const std::string& path, int flags, int& fd) {
  std::string parts = path;  // each '/' becomes the end of its part's name
  int at = root_fd;
  auto fail = [&](int error) {
    if (at != root_fd) close(at);
    return -error;
  };
  size_t start = 0;
  for (size_t end; (end = parts.find('/', start)) != std::string::npos; start = end + 1) {
    parts[end] = '\0';
    int next = openat(at, parts.c_str() + start, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return fail(errno);
    if (!SameDevice(root_fd, next)) {
      close(next);
      return fail(EXDEV);
    }
    if (at != root_fd) close(at);
    at = next;
  }
  const char* last = parts.empty() ? "." : parts.c_str() + start;
  int got = openat(at, last, flags | O_NOFOLLOW | O_CLOEXEC);
  if (got < 0) return fail(errno);
  if (!SameDevice(root_fd, got)) {
    close(got);
    return fail(EXDEV);
  }
  if (at != root_fd) close(at);
  fd = got;
  return code::kOk;
}

}  // namespace

int CodeOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case EXDEV:
    case ENAMETOOLONG:
    case EINVAL:
      return code::kPathNotFound;
    case EACCES:
    case EPERM:
      return code::kAccessDenied;
    case ENOMEDIUM:
    case ENOTCONN:  // a FUSE mounter that went away
      return code::kDriveNotReady;
    default:  // EIO and whatever else the medium failed with
      return code::kReadFault;
  }
}

bool JoinBeneath(const std::vector<std::string>& parts, std::string& path) {
  path.clear();
  for (const std::string& part : parts) {
    if (!ValidPart(part)) return false;
    if (!path.empty()) path += '/';
    path += part;
  }
  return true;
}

int OpenBeneath(int root_fd, const std::vector<std::string>& parts, int flags, int& fd,
                BeneathMode mode) {
  std::string path;
  if (!JoinBeneath(parts, path)) return code::kPathNotFound;
  return OpenJoinedBeneath(root_fd, path, flags, fd, mode);
}

int OpenJoinedBeneath(int root_fd, const std::string& path, int flags, int& fd, BeneathMode mode) {
  int result = -ENOSYS;
  if (mode == BeneathMode::kAuto && !openat2_missing) {
    result = WithOpenat2(root_fd, path.empty() ? "." : path.c_str(), flags,
                         RESOLVE_BENEATH | kNoLinksNoMounts, fd);
    if (result == -ENOSYS) openat2_missing = true;
  }
  if (result == -ENOSYS) result = Stepwise(root_fd, path, flags, fd);
  return result == code::kOk ? code::kOk : CodeOfErrno(-result);
}

// RESOLVE_BENEATH's check that the result lies below the folder costs a quarter of a
// microsecond (the global mount lock), and one plain name cannot lead out of its folder.
int OpenInFolder(int folder_fd, const char* name, int flags, int& fd, BeneathMode mode) {
  int result = -ENOSYS;
  if (mode == BeneathMode::kAuto && !openat2_missing) {
    result = WithOpenat2(folder_fd, name, flags, kNoLinksNoMounts, fd);
    if (result == -ENOSYS) openat2_missing = true;
  }
  if (result == -ENOSYS) result = Stepwise(folder_fd, name, flags, fd);
  return result == code::kOk ? code::kOk : CodeOfErrno(-result);
}

}  // namespace korvo::linux_pc
