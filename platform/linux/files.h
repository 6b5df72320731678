// Linux: the directory search, text files and files of one-byte records. Names without a drive
// letter lie in the current folder; "D:\..." lies below unit D's mount point.
#pragma once

#include <stdint.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/types.h"
#include "platform/linux/current_folder.h"
#include "platform/linux/unit_files.h"
#include "platform/linux/units.h"

namespace korvo::linux_pc {

class LinuxFiles {
 public:
  explicit LinuxFiles(UnitTable& units);
  ~LinuxFiles();

  int FindFirst(const Text& pattern, uint8_t mask, SearchEntry& entry);
  int FindNext(SearchEntry& entry);
  int CreateText(const Text& name, Handle& handle);
  int AppendText(const Text& name, Handle& handle);
  int WriteText(Handle handle, const Text& text);
  int CloseText(Handle handle);
  int CheckText(Handle handle, const Text& name);
  int OpenRecords(const Text& name, Handle& handle);
  // These five are what the benchmarks time: one system call each, nothing kept in between
  // but the size that the open of a unit's file found, which the first size query right after
  // that open takes in place of asking again. Inline (below), so that an iteration costs what
  // its system calls do.
  int Seek(Handle handle, int64_t position);
  int FileSize(Handle handle, int64_t& size);
  int ReadRecords(Handle handle, uint8_t* buffer, uint16_t count, uint16_t& got);
  int WriteRecords(Handle handle, const uint8_t* buffer, uint16_t count);
  int CloseRecords(Handle handle);
  int CreateScratch(Handle& handle);
  int RemoveScratch(Handle handle);

  // On Ctrl-C: flush what the text files hold and remove the scratch file this run made.
  // Only async-signal-safe calls.
  void Emergency();
  // As on a file system that cannot make a file without a name.
  void NameScratchFiles() { folder_.NameScratchFiles(); }

 private:
  // Record handles are descriptors that this class opened, so that a stray handle can never
  // reach the console's descriptors or a text file's.
  static constexpr int kMaxRecordFd = 4096;
  bool IsRecord(Handle handle) const { return handle >= 0 && handle < kMaxRecordFd && records_[handle]; }
  int Adopt(int result, Handle& handle);
  // The failure code of the last call's errno.
  static int Failure();

  CurrentFolder folder_;
  UnitFiles units_;
  // The search in progress: one folder read as it goes.
  FolderStream search_;
  Handle sized_ = kNoHandle;  // the unit file just opened, whose size is known
  int64_t opened_size_ = 0;
  bool records_[kMaxRecordFd] = {};
};

inline int LinuxFiles::Seek(Handle handle, int64_t position) {
  sized_ = kNoHandle;
  if (!IsRecord(handle)) return code::kInvalidHandle;
  return lseek(handle, position, SEEK_SET) < 0 ? Failure() : code::kOk;
}

inline int LinuxFiles::FileSize(Handle handle, int64_t& size) {
  size = 0;
  if (!IsRecord(handle)) return code::kInvalidHandle;
  if (handle == sized_) {
    sized_ = kNoHandle;
    size = opened_size_;
    return code::kOk;
  }
  struct stat st;
  if (fstat(handle, &st) != 0) return Failure();
  size = static_cast<int64_t>(st.st_size);
  return code::kOk;
}

inline int LinuxFiles::ReadRecords(Handle handle, uint8_t* buffer, uint16_t count, uint16_t& got) {
  got = 0;
  sized_ = kNoHandle;
  if (!IsRecord(handle)) return code::kInvalidHandle;
  ssize_t n = read(handle, buffer, count);
  if (n < 0) return Failure();
  got = static_cast<uint16_t>(n);
  return code::kOk;
}

inline int LinuxFiles::WriteRecords(Handle handle, const uint8_t* buffer, uint16_t count) {
  sized_ = kNoHandle;
  if (!IsRecord(handle)) return code::kInvalidHandle;
  ssize_t n = write(handle, buffer, count);
  if (n < 0) return Failure();
  return n == count ? code::kOk : code::kAccessDenied;
}

}  // namespace korvo::linux_pc
