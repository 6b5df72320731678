#include "platform/dos/files.h"

#include "platform/dos/machine.h"
#include "platform/dos/memory.h"
#include "platform/scratch_names.h"

namespace korvo::dos {

namespace {

constexpr uint8_t kDos = 0x21;
constexpr uint16_t kDtaAttribute = 21;
constexpr uint16_t kDtaSize = 26;
constexpr uint16_t kDtaName = 30;

// A name as DOS takes it: zero-terminated, at most limit characters.
struct Asciiz {
  Asciiz(const Text& t, uint16_t limit) {
    uint16_t n = t.Length() < limit ? t.Length() : limit;
    for (uint16_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(t[i]);
    bytes[n] = 0;
  }
  char bytes[Text::kMax + 1];
};

Regs NameCall(uint16_t ax, const Asciiz& name) {
  Regs r = DosCall(ax);
  r.DX() = Near(name.bytes);
  return r;
}

}  // namespace

void DosFiles::Fill(SearchEntry& entry) const {
  entry.Attribute = dta_[kDtaAttribute];
  uint32_t size = static_cast<uint32_t>(dta_[kDtaSize]) | (static_cast<uint32_t>(dta_[kDtaSize + 1]) << 8) |
                  (static_cast<uint32_t>(dta_[kDtaSize + 2]) << 16) |
                  (static_cast<uint32_t>(dta_[kDtaSize + 3]) << 24);
  entry.Size = size;
  entry.Name.Clear();
  for (uint16_t i = kDtaName; i < kDtaName + 13 && dta_[i] != 0; ++i) entry.Name.AppendChar(dta_[i]);
}

int DosFiles::FindFirst(const Text& pattern, uint8_t mask, SearchEntry& entry) {
  Regs r = DosCall(0x1A00);
  r.DX() = Near(dta_);
  Raise(kDos, r);
  Asciiz p(pattern, kPatternLimit);
  r = NameCall(0x4E00, p);
  r.CX() = mask;
  Raise(kDos, r);
  int result = DosResult(r);
  if (result == 0) Fill(entry);
  return result;
}

int DosFiles::FindNext(SearchEntry& entry) {
  Regs r = DosCall(0x1A00);
  r.DX() = Near(dta_);
  Raise(kDos, r);
  r = DosCall(0x4F00);
  Raise(kDos, r);
  int result = DosResult(r);
  if (result == 0) Fill(entry);
  return result;
}

bool DosFiles::Created(const Text& name) const {
  for (int i = 0; i < kNames; ++i) {
    if (!created_[i].Empty() && created_[i].SameIgnoringCase(name)) return true;
  }
  return false;
}

void DosFiles::Forget(const Text& name) {
  for (int i = 0; i < kNames; ++i) {
    if (created_[i].Empty() || !created_[i].SameIgnoringCase(name)) continue;
    created_[i].Clear();
    records_[i] = false;
    handles_[i] = kNoHandle;
  }
}

// Create new (5Bh) fails when the name is taken, so nothing of somebody else's is emptied.
int DosFiles::CreateNew(const Text& name, Handle& handle) {
  if (name.Length() > kPatternLimit) return kTooLong;
  int slot = -1;
  for (int i = 0; i < kNames; ++i) {
    if (created_[i].Empty()) slot = i;
  }
  if (slot < 0) return code::kAccessDenied;
  Asciiz n(name, kPatternLimit);
  Regs r = NameCall(0x5B00, n);
  r.CX() = 0;
  int result = TakeHandle(r, handle);
  if (result != 0) return result;
  created_[slot] = name;
  records_[slot] = false;
  return 0;
}

// Raises a call that answers with a handle in AX, and keeps the handle among the open ones.
int DosFiles::TakeHandle(Regs& r, Handle& handle) {
  Raise(kDos, r);
  int result = DosResult(r);
  if (result != 0) return result;
  handle = r.AX();
  Opened(handle);
  return 0;
}

int DosFiles::CreateText(const Text& name, Handle& handle) { return CreateNew(name, handle); }

int DosFiles::AppendText(const Text& name, Handle& handle) {
  // Only the log this run created: a name cut to 8.3 could name an older log.
  if (!Created(name)) return code::kAccessDenied;
  int result = Open(name, 1, handle);
  if (result != 0) return result;
  Regs r = DosCall(0x4202);
  r.BX() = static_cast<uint16_t>(handle);
  r.CX() = 0;
  r.DX() = 0;
  Raise(kDos, r);
  result = DosResult(r);
  // The run drops a handle that failed to open: it must not stay open behind it.
  if (result != 0) Close(handle);
  return result;
}

// DOS keeps written data and the file's size in its buffers until the file is closed: an ended
// line is committed at once (function 68h, DOS 3.3 on), so that a reset or a crash loses no
// more than the line being written. Older versions refuse the call, and nothing changes.
int DosFiles::WriteText(Handle handle, const Text& text) {
  int result = WriteRecords(handle, reinterpret_cast<const uint8_t*>(text.Data()), text.Length());
  if (result == 0 && text.Length() > 0 && text[text.Length() - 1] == '\n') {
    Regs r = DosCall(0x6800);
    r.BX() = static_cast<uint16_t>(handle);
    Raise(kDos, r);
  }
  return result;
}

int DosFiles::CloseText(Handle handle) { return Close(handle); }

int DosFiles::CheckText(Handle, const Text& name) {
  Handle again = kNoHandle;
  int result = Open(name, 0, again);
  if (result == 0) Close(again);
  return result;
}

// A name taken by a folder or a read-only file answers 5, one taken otherwise 80: both are
// passed over. Anything else is the folder's or the disk's, and would be the same for every name.
int DosFiles::CreateScratch(Handle& handle) {
  handle = kNoHandle;
  int result = code::kFileExists;
  for (const char* name : kScratchNames) {
    Text n(name);
    result = CreateNew(n, handle);
    if (result == 0) {
      result = WriteRecords(handle, reinterpret_cast<const uint8_t*>(kScratchMark), kScratchMarkLength);
      if (result != 0) {
        Close(handle);
        Delete(n);
        handle = kNoHandle;
        return result;
      }
    } else if (result == code::kFileExists) {
      if (TakeLeftScratch(n, handle) != 0) continue;
    } else if (result == code::kAccessDenied) {
      continue;
    } else {
      return result;
    }
    for (int i = 0; i < kNames; ++i) {
      if (created_[i].SameIgnoringCase(n)) {
        records_[i] = true;
        handles_[i] = handle;
      }
    }
    return 0;
  }
  return result;
}

// A scratch file of an ended run: no more than its first line and 200 bytes, and that line
// ours. Emptied to the line by a write of nothing at its end (DOS cuts the file there).
int DosFiles::TakeLeftScratch(const Text& name, Handle& handle) {
  int slot = -1;
  for (int i = 0; i < kNames; ++i) {
    if (created_[i].Empty()) slot = i;
  }
  if (slot < 0 || Open(name, 2, handle) != 0) return code::kAccessDenied;
  int64_t size = 0;
  uint8_t head[kScratchMarkLength];
  uint16_t got = 0;
  bool left = FileSize(handle, size) == 0 && size >= kScratchMarkLength &&
              size <= kScratchMarkLength + kScratchMostBytes && ReadRecords(handle, head, kScratchMarkLength, got) == 0 &&
              got == kScratchMarkLength;
  for (uint16_t i = 0; left && i < kScratchMarkLength; ++i) left = head[i] == static_cast<uint8_t>(kScratchMark[i]);
  uint16_t ax = 0x4000;
  uint16_t dx = 0;
  if (!left || Seek(handle, kScratchMarkLength) != 0 || DosShortCall(ax, static_cast<uint16_t>(handle), 0, dx) != 0) {
    Close(handle);
    handle = kNoHandle;
    return code::kAccessDenied;
  }
  created_[slot] = name;
  return 0;
}

int DosFiles::RemoveScratch(Handle handle) {
  for (int i = 0; i < kNames; ++i) {
    if (handle == kNoHandle || handles_[i] != handle) continue;
    handles_[i] = kNoHandle;
    Close(handle);
    return Delete(Text(created_[i]));
  }
  return code::kInvalidHandle;
}

int DosFiles::Delete(const Text& name) {
  if (!Created(name)) return code::kAccessDenied;
  Asciiz n(name, kPatternLimit);
  Regs r = NameCall(0x4100, n);
  Raise(kDos, r);
  int result = DosResult(r);
  if (result == 0) Forget(name);
  return result;
}

void DosFiles::Abandon() {
  for (Handle h = 0; h < kHandles; ++h) {
    if (open_[h] != 0) Close(h);
  }
  for (int i = 0; i < kNames; ++i) {
    if (!created_[i].Empty() && records_[i]) Delete(Text(created_[i]));
  }
}

}  // namespace korvo::dos
