/*
 * Sends each file request to the current folder or, when the name starts with a drive letter and a
 * colon, to a unit's files, and answers with a result code. Descriptors opened for records pass
 * through Adopt, which marks them in records_, and the later record calls accept only marked
 * handles. Text handles stay with folder_ and are not marked, so the record calls refuse them. One
 * search is open at a time, and FindNext continues the one FindFirst opened.
 */
#include "platform/linux/files.h"

#include <errno.h>
#include <unistd.h>

#include <new>

namespace korvo::linux_pc {

namespace {

bool HasDrive(const Text& name) {
  // Setting bit 0x20 folds the case: 'D' (0x44) becomes 'd' (0x64). A name shorter than two
  // characters gives 0, which fails the range test before name[1] is read.
  uint8_t c = name.Length() >= 2 ? static_cast<uint8_t>(name[0] | 0x20) : 0;
  return c >= 'a' && c <= 'z' && name[1] == ':';
}

}  // namespace

int LinuxFiles::Failure() {
  switch (errno) {
    case EBADF:
      return code::kInvalidHandle;
    case EIO:
      return code::kReadFault;
    case EINVAL:
      return code::kSeekError;
    default:
      return code::kAccessDenied;
  }
}

LinuxFiles::LinuxFiles(UnitTable& units) : units_(units) {}

LinuxFiles::~LinuxFiles() {
  for (int fd = 0; fd < kMaxRecordFd; ++fd)
    if (records_[fd]) close(fd);
}

int LinuxFiles::FindFirst(const Text& pattern, uint8_t mask, SearchEntry& entry) {
  search_.Close();
  int result = code::kOutOfMemory;
  // The path's pieces are the only memory a search takes from the heap; without it the search
  // fails like any other, and nothing is thrown past the platform.
  try {
    result = HasDrive(pattern) ? units_.List(pattern, search_) : folder_.List(pattern, mask, search_);
  } catch (const std::bad_alloc&) {
    search_.Close();
  }
  if (result != code::kOk) return result;
  return FindNext(entry);
}

int LinuxFiles::FindNext(SearchEntry& entry) { return search_.Next(entry); }

int LinuxFiles::CreateText(const Text& name, Handle& handle) {
  handle = kNoHandle;
  return HasDrive(name) ? code::kAccessDenied : folder_.CreateText(name, handle);
}

int LinuxFiles::AppendText(const Text& name, Handle& handle) {
  handle = kNoHandle;
  return HasDrive(name) ? code::kAccessDenied : folder_.AppendText(name, handle);
}

int LinuxFiles::WriteText(Handle handle, const Text& text) { return folder_.WriteText(handle, text); }
int LinuxFiles::CloseText(Handle handle) { return folder_.CloseText(handle); }
int LinuxFiles::CheckText(Handle handle, const Text& name) { return folder_.CheckText(handle, name); }

int LinuxFiles::Adopt(int result, Handle& handle) {
  if (result != code::kOk) {
    handle = kNoHandle;
    return result;
  }
  // records_ has one flag for each descriptor from 0 to 4095, so descriptor 4096 is closed and
  // refused here rather than indexing past the array.
  if (handle < 0 || handle >= kMaxRecordFd) {
    if (handle >= 0) close(handle);
    handle = kNoHandle;
    return code::kAccessDenied;
  }
  records_[handle] = true;
  return code::kOk;
}

int LinuxFiles::OpenRecords(const Text& name, Handle& handle) {
  handle = kNoHandle;
  sized_ = kNoHandle;
  bool on_unit = HasDrive(name);
  int result = code::kOutOfMemory;
  try {
    result = on_unit ? units_.OpenRecords(name, handle, opened_size_) : folder_.OpenRecords(name, handle);
  } catch (const std::bad_alloc&) {
    if (handle >= 0) close(handle);
    handle = kNoHandle;
  }
  result = Adopt(result, handle);
  if (on_unit && result == code::kOk) sized_ = handle;
  return result;
}

int LinuxFiles::CreateScratch(Handle& handle) {
  handle = kNoHandle;
  sized_ = kNoHandle;
  int result = folder_.CreateScratch(handle);
  // Tested ahead of Adopt, which would merely close the descriptor; RemoveScratch lets folder_
  // undo what it created.
  if (result == code::kOk && (handle < 0 || handle >= kMaxRecordFd)) {
    folder_.RemoveScratch(handle);
    handle = kNoHandle;
    return code::kAccessDenied;
  }
  return Adopt(result, handle);
}

int LinuxFiles::RemoveScratch(Handle handle) {
  sized_ = kNoHandle;
  if (!IsRecord(handle)) return code::kInvalidHandle;
  int result = folder_.RemoveScratch(handle);
  // On kInvalidHandle the mark stays, so a record handle that is not the scratch file can still be
  // used and closed.
  if (result != code::kInvalidHandle) records_[handle] = false;
  return result;
}

int LinuxFiles::CloseRecords(Handle handle) {
  sized_ = kNoHandle;
  if (!IsRecord(handle)) return code::kInvalidHandle;
  // Unmarked before the close, because Linux frees the descriptor even when close reports an
  // error, and the number may then go to another file.
  records_[handle] = false;
  return close(handle) == 0 ? code::kOk : Failure();
}

void LinuxFiles::Emergency() { folder_.Emergency(); }

}  // namespace korvo::linux_pc
