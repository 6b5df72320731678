// DOS: directory search, text files and files of one-byte records through INT 21h.
// A file is only ever emptied, appended to or deleted when this run created it, or when it is a
// scratch file that an ended run left (a reset or a power loss in the transfer), known by its
// first line.
#pragma once

#include <stdint.h>

#include "platform/dos/machine.h"
#include "platform/dos/memory.h"
#include "platform/regs.h"
#include "base/text.h"
#include "base/types.h"

namespace korvo::dos {

class DosFiles {
 public:
  int FindFirst(const Text& pattern, uint8_t mask, SearchEntry& entry);
  int FindNext(SearchEntry& entry);

  int CreateText(const Text& name, Handle& handle);
  int AppendText(const Text& name, Handle& handle);
  int WriteText(Handle handle, const Text& text);
  int CloseText(Handle handle);
  // Asks by opening the name anew: a host that serves the folder (a network drive, DOSBox)
  // can remove the file while it is open.
  int CheckText(Handle handle, const Text& name);

  // The calls the benchmark iterations repeat are defined below, inline, so that the platform's
  // virtual call is the only call on their way to INT 21h.
  int OpenRecords(const Text& name, Handle& handle);
  int Seek(Handle handle, int64_t position);
  int FileSize(Handle handle, int64_t& size);
  // buffer is a near pointer, or a far block as the memory service hands it out.
  int ReadRecords(Handle handle, uint8_t* buffer, uint16_t count, uint16_t& got);
  int WriteRecords(Handle handle, const uint8_t* buffer, uint16_t count);
  int CloseRecords(Handle handle);
  // Under the first of the scratch names that is free, or that holds a scratch file an ended
  // run left: that one is emptied to its first line. Never under the name of another file.
  int CreateScratch(Handle& handle);
  int RemoveScratch(Handle handle);
  // Deletes a file this run created; a name it did not create is refused (access denied).
  int Delete(const Text& name);

  // After a break: closes the files this run writes (DOS writes out the log) and deletes the
  // scratch files this run made.
  void Abandon();

 private:
  static constexpr int kNames = 4;
  // DOS's handles are indexes into a table of at most 255 entries.
  static constexpr int kHandles = 256;
  static constexpr uint16_t kPatternLimit = 79;
  static constexpr int kTooLong = code::kInvalidFormat;

  int CreateNew(const Text& name, Handle& handle);
  int TakeLeftScratch(const Text& name, Handle& handle);
  int TakeHandle(Regs& regs, Handle& handle);
  int Open(const Text& name, uint8_t mode, Handle& handle);
  int Close(Handle handle);
  bool Created(const Text& name) const;
  void Forget(const Text& name);
  void Opened(Handle handle);
  void Closed(Handle handle);
  void Fill(SearchEntry& entry) const;

  // Names this run created, with whether they are record files (the scratch file) and, for
  // one, its handle.
  Text created_[kNames];
  bool records_[kNames] = {};
  Handle handles_[kNames] = {kNoHandle, kNoHandle, kNoHandle, kNoHandle};
  // The handles open now, a byte each (one store to set or clear): the transfer opens and
  // closes a file every iteration.
  uint8_t open_[kHandles] = {};
  // The disk transfer area of every search.
  uint8_t dta_[128] = {};
};

inline void DosFiles::Opened(Handle handle) {
  auto h = static_cast<uint32_t>(handle);
  if (h < kHandles) open_[h] = 1;
}

inline void DosFiles::Closed(Handle handle) {
  auto h = static_cast<uint32_t>(handle);
  if (h < kHandles) open_[h] = 0;
}

// The text's own zero-terminated bytes serve as the name.
[[gnu::always_inline]] inline int DosFiles::Open(const Text& name, uint8_t mode, Handle& handle) {
  if (name.Length() > kPatternLimit) return kTooLong;
  uint16_t ax = static_cast<uint16_t>(0x3D00 | mode);
  uint16_t dx = Near(name.CStr());
  int result = DosShortCall(ax, 0, 0, dx);
  if (result != 0) return result;
  handle = ax;
  // A file opened only to be read needs no closing after a break: DOS closes it at the exit.
  if (mode != 0) Opened(handle);
  return 0;
}

[[gnu::always_inline]] inline int DosFiles::Close(Handle handle) {
  if (handle == kNoHandle) return code::kInvalidHandle;
  uint16_t ax = 0x3E00;
  uint16_t dx = 0;
  int result = DosShortCall(ax, static_cast<uint16_t>(handle), 0, dx);
  Closed(handle);
  return result;
}

inline int DosFiles::OpenRecords(const Text& name, Handle& handle) { return Open(name, 0, handle); }

inline int DosFiles::CloseRecords(Handle handle) { return Close(handle); }

inline int DosFiles::Seek(Handle handle, int64_t position) {
  // DOS moves to 32-bit positions; a negative one has its high half set too.
  if ((static_cast<uint64_t>(position) >> 32) != 0) return code::kAccessDenied;
  auto p = static_cast<uint32_t>(position);
  uint16_t ax = 0x4200;
  uint16_t dx = static_cast<uint16_t>(p);
  return DosShortCall(ax, static_cast<uint16_t>(handle), static_cast<uint16_t>(p >> 16), dx);
}

// Where the file is, its end, and back (42h from the current place, from the end, from the
// start), in one stretch of code: the random access and the transfer ask for the size every
// iteration, and three calls with their answers each cost more than the calls. The place and
// the end wait on the stack; a failed call ends the stretch with its code in AX.
inline int DosFiles::FileSize(Handle handle, int64_t& size) {
  uint16_t ax;
  uint32_t bx = static_cast<uint16_t>(handle);
  uint32_t end_low, end_high;
  bool carry;
  asm volatile(
      "pushl %%ebp\n\t"
      "movw $0x4201, %%ax\n\txorw %%cx, %%cx\n\txorw %%dx, %%dx\n\tint $0x21\n\tjc 1f\n\t"
      "pushw %%dx\n\tpushw %%ax\n\t"
      "movw $0x4202, %%ax\n\txorw %%cx, %%cx\n\txorw %%dx, %%dx\n\tint $0x21\n\t"
      "popw %%bp\n\tpopw %%cx\n\tjc 1f\n\t"
      "pushw %%dx\n\tpushw %%ax\n\t"
      "movw %%bp, %%dx\n\tmovw $0x4200, %%ax\n\tint $0x21\n\t"
      "popw %%si\n\tpopw %%di\n"
      "1:\tpopl %%ebp"
      : "=a"(ax), "+b"(bx), "=S"(end_low), "=D"(end_high), "=@ccc"(carry)
      :
      : "ecx", "edx", "memory");
  int result = DosAnswer(carry, ax);
  size = result == 0 ? static_cast<int64_t>(((end_high & 0xFFFF) << 16) | (end_low & 0xFFFF)) : 0;
  return result;
}

// INT 21h with DS:DX at a block, near or far as the memory service hands it out (AddressOf):
// a near one needs no segment load, as in the raw read's and the transfer's one-byte calls.
[[gnu::always_inline]] inline int DosBlockCall(uint16_t& ax, uint16_t bx, uint16_t cx, const void* block) {
  auto p = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block));
  auto dx = static_cast<uint16_t>(p);
  if ((p >> 16) == 0) return DosShortCall(ax, bx, cx, dx);
  return DosShortCallDs(ax, bx, cx, dx, static_cast<uint16_t>(p >> 16));
}

inline int DosFiles::ReadRecords(Handle handle, uint8_t* buffer, uint16_t count, uint16_t& got) {
  uint16_t ax = 0x3F00;
  int result = DosBlockCall(ax, static_cast<uint16_t>(handle), count, buffer);
  got = result == 0 ? ax : 0;
  return result;
}

inline int DosFiles::WriteRecords(Handle handle, const uint8_t* buffer, uint16_t count) {
  // A write of 0 bytes would cut the file at the position.
  if (count == 0) return 0;
  uint16_t ax = 0x4000;
  int result = DosBlockCall(ax, static_cast<uint16_t>(handle), count, buffer);
  if (result == 0 && ax != count) return code::kDiskFull;  // DOS writes what fits and says nothing
  return result;
}

}  // namespace korvo::dos
