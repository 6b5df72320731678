#include "platform/linux/current_folder.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/scratch_names.h"
#include "platform/wildcard.h"

namespace korvo::linux_pc {

namespace {

// DOS uses no more of a search pattern than this.
constexpr uint16_t kPatternUsed = 79;

using HostName = char[Text::kMax + 1];

// A DOS name to a host path: backslashes become slashes, the bytes stay as they are.
void ToHost(const char* dos, uint16_t length, HostName out) {
  uint16_t n = 0;
  for (; n < length && n < Text::kMax && dos[n] != '\0'; ++n) out[n] = dos[n] == '\\' ? '/' : dos[n];
  out[n] = '\0';
}

void ToHost(const Text& dos, HostName out) { ToHost(dos.Data(), dos.Length(), out); }

// A folder removed while it is the current one keeps no link.
bool FolderGone() {
  struct stat st;
  return fstatat(AT_FDCWD, ".", &st, 0) == 0 && st.st_nlink == 0;
}

int OpenFailure(int error) {
  if (error == ENOENT && FolderGone()) return code::kFolderGone;
  switch (error) {
    case ENOENT:
      return code::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return code::kPathNotFound;
    case EEXIST:
      return code::kFileExists;
    case EROFS:
      return code::kWriteProtected;
    case ENOSPC:
    case EDQUOT:
      return code::kDiskFull;
    default:
      return code::kAccessDenied;
  }
}

int WriteFailure(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return code::kDiskFull;
    case EROFS:
      return code::kWriteProtected;
    case EIO:
      return code::kWriteFault;
    default:
      return code::kAccessDenied;
  }
}

// A close that fails may have lost what was written last.
int CloseFailure(int error) {
  return error == ENOSPC || error == EDQUOT ? code::kDiskFull : code::kWriteFault;
}

// Writes all of it; async-signal-safe. Each turn either moves on or gives up, so it ends.
// 0, else the errno of the write that failed (what it wrote before stays written).
int WriteAll(int fd, const char* bytes, uint32_t count) {
  while (count > 0) {
    ssize_t n = write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    bytes += n;
    count -= static_cast<uint32_t>(n);
  }
  return 0;
}

}  // namespace

CurrentFolder::~CurrentFolder() {
  for (TextSlot& slot : texts_)
    if (slot.Fd >= 0) CloseText(slot.Fd);
  for (Made& made : made_) Forget(made);
}

int CurrentFolder::List(const Text& pattern, uint8_t mask, FolderStream& out) {
  out.Close();
  uint16_t length = pattern.Length() < kPatternUsed ? pattern.Length() : kPatternUsed;
  const char* p = pattern.Data();
  int32_t last = -1;
  for (uint16_t i = 0; i < length; ++i)
    if (p[i] == '\\' || p[i] == '/') last = i;
  HostName folder;
  if (last < 0) {
    strcpy(folder, ".");
  } else if (last == 0) {
    strcpy(folder, "/");
  } else {
    ToHost(p, static_cast<uint16_t>(last), folder);
  }
  Text mask_text;
  mask_text.Append(p + last + 1, static_cast<uint16_t>(length - (last + 1)));

  int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES || errno == EPERM ? code::kAccessDenied : code::kPathNotFound;
  FolderView view;
  view.Mask = mask;
  // The user's own folder: a cut listing could make a taken log name look free.
  view.MostEntries = UINT32_MAX;
  view.FolderSizes = false;
  int result = out.Open(fd, mask_text, view);
  return result == code::kOk ? result : code::kPathNotFound;
}

CurrentFolder::Made* CurrentFolder::FindMade(const char* name) {
  for (Made& made : made_)
    if (made.Used && strcmp(made.Name, name) == 0) return &made;
  return nullptr;
}

bool CurrentFolder::HasRoom() const {
  for (const Made& made : made_)
    if (!made.Used) return true;
  return false;
}

CurrentFolder::Made* CurrentFolder::Remember(const char* name, int fd, bool scratch) {
  struct stat st;
  if (fstat(fd, &st) != 0) return nullptr;
  Made* slot = FindMade(name);
  for (Made& made : made_)
    if (slot == nullptr && !made.Used) slot = &made;
  if (slot == nullptr) return nullptr;
  Forget(*slot);
  slot->Pin = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (slot->Pin < 0) return nullptr;
  slot->Scratch = scratch;
  slot->Open = scratch ? fd : -1;
  slot->Device = st.st_dev;
  slot->Inode = st.st_ino;
  strcpy(slot->Name, name);
  slot->Used = true;
  return slot;
}

void CurrentFolder::Forget(Made& made) {
  if (made.Pin >= 0) close(made.Pin);
  made.Pin = -1;
  made.Open = -1;
  made.Used = false;
}

bool CurrentFolder::StillNames(const Made& made) {
  struct stat st;
  return fstatat(AT_FDCWD, made.Name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
         st.st_dev == made.Device && st.st_ino == made.Inode;
}

CurrentFolder::TextSlot* CurrentFolder::FindText(Handle handle) {
  if (handle < 0) return nullptr;
  for (TextSlot& slot : texts_)
    if (slot.Fd == handle) return &slot;
  return nullptr;
}

bool CurrentFolder::IsText(Handle handle) const {
  for (const TextSlot& slot : texts_)
    if (handle >= 0 && slot.Fd == handle) return true;
  return false;
}

int CurrentFolder::OpenText(int fd, Handle& handle) {
  TextSlot* slot = nullptr;
  for (TextSlot& s : texts_)
    if (slot == nullptr && s.Fd < 0) slot = &s;
  if (slot == nullptr) {
    close(fd);
    return code::kAccessDenied;
  }
  slot->Held = 0;
  slot->Fd = fd;
  handle = fd;
  return code::kOk;
}

int CurrentFolder::CreateText(const Text& name, Handle& handle) {
  handle = kNoHandle;
  HostName host;
  ToHost(name, host);
  // Made before the file, so that a full table never leaves a file this run cannot account for.
  if (FindMade(host) == nullptr && !HasRoom()) return code::kAccessDenied;
  int fd = open(host, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return OpenFailure(errno);
  if (Remember(host, fd, false) == nullptr) {
    close(fd);
    return code::kAccessDenied;
  }
  return OpenText(fd, handle);
}

int CurrentFolder::AppendText(const Text& name, Handle& handle) {
  handle = kNoHandle;
  HostName host;
  ToHost(name, host);
  Made* made = FindMade(host);
  // The look before the open keeps a fifo put in its place from blocking the open; the look
  // after it is the one that counts.
  if (made == nullptr || !StillNames(*made)) return code::kAccessDenied;
  int fd = open(host, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return OpenFailure(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_dev != made->Device || st.st_ino != made->Inode) {
    close(fd);
    return code::kAccessDenied;
  }
  return OpenText(fd, handle);
}

int CurrentFolder::Flush(TextSlot& slot) {
  uint32_t held = slot.Held;
  slot.Held = 0;
  int error = WriteAll(slot.Fd, slot.Buffer, held);
  return error == 0 ? code::kOk : WriteFailure(error);
}

// A line leaves in one write when its end comes, so that a crash or a kill loses no more than
// the line being written.
int CurrentFolder::WriteText(Handle handle, const Text& text) {
  TextSlot* slot = FindText(handle);
  if (slot == nullptr) return code::kInvalidHandle;
  int result = code::kOk;
  if (slot->Held + text.Length() > kTextBuffer) result = Flush(*slot);
  memcpy(slot->Buffer + slot->Held, text.Data(), text.Length());
  slot->Held += text.Length();
  if (result == code::kOk && text.Length() > 0 && text[text.Length() - 1] == '\n') result = Flush(*slot);
  return result;
}

int CurrentFolder::CloseText(Handle handle) {
  TextSlot* slot = FindText(handle);
  if (slot == nullptr) return code::kInvalidHandle;
  int result = Flush(*slot);
  int fd = slot->Fd;
  slot->Fd = -1;
  if (close(fd) != 0 && result == code::kOk) result = CloseFailure(errno);
  return result;
}

int CurrentFolder::CheckText(Handle handle, const Text& name) {
  TextSlot* slot = FindText(handle);
  if (slot == nullptr) return code::kInvalidHandle;
  if (FolderGone()) return code::kFolderGone;
  HostName host;
  ToHost(name, host);
  struct stat open_file, named;
  if (fstat(slot->Fd, &open_file) != 0) return code::kAccessDenied;
  if (open_file.st_nlink == 0) return code::kFileNotFound;
  if (fstatat(AT_FDCWD, host, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != open_file.st_dev ||
      named.st_ino != open_file.st_ino)
    return code::kFileNotFound;
  return code::kOk;
}

int CurrentFolder::OpenRecords(const Text& name, Handle& handle) {
  handle = kNoHandle;
  HostName host;
  ToHost(name, host);
  int fd = open(host, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return OpenFailure(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return code::kAccessDenied;
  }
  handle = fd;
  return code::kOk;
}

// Unnamed, the file goes with the process however it ends, and no name of the folder is
// touched. Linux before 3.11 opens the folder itself (EISDIR); many file systems refuse.
int CurrentFolder::CreateScratch(Handle& handle) {
  handle = kNoHandle;
  int free_slot = scratches_[0] < 0 ? 0 : scratches_[1] < 0 ? 1 : -1;
  if (free_slot < 0) return code::kAccessDenied;
  int result = code::kOk;
  int fd = unnamed_scratch_ ? open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600) : -1;
  if (fd >= 0) {
    handle = fd;
  } else if (unnamed_scratch_ && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    result = OpenFailure(errno);
  } else {
    result = CreateNamedScratch(handle);
  }
  if (result == code::kOk) scratches_[free_slot] = handle;
  return result;
}

// A name that is free, or one whose file an ended run left. The lock is held while the file is
// open, so a run still going is never taken for an ended one.
int CurrentFolder::CreateNamedScratch(Handle& handle) {
  for (const char* name : kScratchNames) {
    if (!HasRoom()) return code::kAccessDenied;
    int fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return OpenFailure(errno);
    if (fd >= 0) {
      bool marked = flock(fd, LOCK_EX | LOCK_NB) == 0 && WriteAll(fd, kScratchMark, kScratchMarkLength) == 0;
      if (!marked || Remember(name, fd, true) == nullptr) {
        close(fd);
        unlink(name);
        return code::kAccessDenied;
      }
    } else {
      fd = TakeLeftScratch(name);
      if (fd < 0) continue;
    }
    handle = fd;
    return code::kOk;
  }
  return code::kFileExists;
}

// The descriptor of name when it is a scratch file that an ended run left, emptied to its
// mark; else -1, and the file is as it was. Looked at before it is opened, so that a FIFO or a
// device never is.
int CurrentFolder::TakeLeftScratch(const char* name) {
  struct stat seen, opened;
  if (fstatat(AT_FDCWD, name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode) ||
      seen.st_size < kScratchMarkLength || seen.st_size > kScratchMarkLength + kScratchMostBytes)
    return -1;
  int fd = open(name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  char head[kScratchMarkLength];
  bool left = fstat(fd, &opened) == 0 && opened.st_dev == seen.st_dev && opened.st_ino == seen.st_ino &&
              pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
              memcmp(head, kScratchMark, sizeof head) == 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (!left || ftruncate(fd, kScratchMarkLength) != 0 || lseek(fd, 0, SEEK_END) < 0 ||
      Remember(name, fd, true) == nullptr) {
    close(fd);
    return -1;
  }
  return fd;
}

CurrentFolder::Made* CurrentFolder::MadeScratch(Handle handle) {
  for (Made& made : made_)
    if (made.Used && made.Scratch && made.Open == handle) return &made;
  return nullptr;
}

int CurrentFolder::RemoveScratch(Handle handle) {
  int* slot = handle < 0 ? nullptr : scratches_[0] == handle ? &scratches_[0]
                                  : scratches_[1] == handle ? &scratches_[1] : nullptr;
  if (slot == nullptr) return code::kInvalidHandle;
  *slot = -1;
  int result = code::kOk;
  Made* made = MadeScratch(handle);
  if (made != nullptr) {
    // Whether deleted now or replaced by another, the name is ours no more.
    if (StillNames(*made) && unlink(made->Name) != 0) result = OpenFailure(errno);
    Forget(*made);
  }
  if (close(handle) != 0 && result == code::kOk) result = CloseFailure(errno);
  return result;
}

void CurrentFolder::Emergency() {
  for (TextSlot& slot : texts_) {
    if (slot.Fd < 0) continue;
    WriteAll(slot.Fd, slot.Buffer, slot.Held);
    slot.Held = 0;
    close(slot.Fd);
    slot.Fd = -1;
  }
  for (Made& made : made_) {
    if (!made.Used || !made.Scratch) continue;
    if (StillNames(made)) unlink(made.Name);
    Forget(made);
  }
}

}  // namespace korvo::linux_pc
