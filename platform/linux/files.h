// Linux: the directory search, text files and files of one-byte records. Names without a drive
// letter lie in the current folder; "D:\..." lies below unit D's mount point.
#pragma once

#include <stdint.h>

#include "platform/types.h"
#include "platform/linux/units.h"

namespace korvo::linux_pc {

class LinuxFiles {
 public:
  explicit LinuxFiles(UnitTable& units) : units_(units) {}
  ~LinuxFiles();

  int FindFirst(const Text& pattern, uint8_t mask, SearchEntry& entry);
  int FindNext(SearchEntry& entry);
  int CreateText(const Text& name, Handle& handle);
  int AppendText(const Text& name, Handle& handle);
  int WriteText(Handle handle, const Text& text);
  int CloseText(Handle handle);
  int OpenRecords(const Text& name, Handle& handle);
  int CreateRecords(const Text& name, Handle& handle);
  int Seek(Handle handle, int64_t position);
  int FileSize(Handle handle, int64_t& size);
  int ReadRecords(Handle handle, uint8_t* buffer, uint16_t count, uint16_t& got);
  int WriteRecords(Handle handle, const uint8_t* buffer, uint16_t count);
  int CloseRecords(Handle handle);
  int DeleteFile(const Text& name);

  // On Ctrl-C: flush what the text files hold and remove the scratch file this run made.
  // Only async-signal-safe calls.
  void Emergency();

 private:
  UnitTable& units_;
};

}  // namespace korvo::linux_pc
