// DOS: directory search, text files and files of one-byte records through INT 21h.
// A file is only ever emptied, appended to or deleted when this run created it.
#pragma once

#include <stdint.h>

#include "platform/regs.h"
#include "platform/text.h"
#include "platform/types.h"

namespace korvo::dos {

class DosFiles {
 public:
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
  // buffer is a near pointer, or a far block as the memory service hands it out.
  int ReadRecords(Handle handle, uint8_t* buffer, uint16_t count, uint16_t& got);
  int WriteRecords(Handle handle, const uint8_t* buffer, uint16_t count);
  int CloseRecords(Handle handle);
  int DeleteFile(const Text& name);

  // After a break: closes what is open (DOS writes out the log) and deletes the scratch
  // files this run made.
  void Abandon();

 private:
  static constexpr int kNames = 4;
  static constexpr int kOpen = 8;

  int CreateNew(const Text& name, Handle& handle);
  int TakeHandle(Regs& regs, Handle& handle);
  int Open(const Text& name, uint8_t mode, Handle& handle);
  int Close(Handle handle);
  bool Created(const Text& name) const;
  void Forget(const Text& name);
  void Opened(Handle handle);
  void Closed(Handle handle);
  void Fill(SearchEntry& entry) const;

  // Names this run created, with whether they are record files (the scratch file).
  Text created_[kNames];
  bool records_[kNames] = {};
  Handle open_[kOpen] = {kNoHandle, kNoHandle, kNoHandle, kNoHandle,
                         kNoHandle, kNoHandle, kNoHandle, kNoHandle};
  // The disk transfer area of every search.
  uint8_t dta_[128] = {};
};

}  // namespace korvo::dos
