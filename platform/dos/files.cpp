#include "platform/dos/files.h"

#include "platform/dos/machine.h"
#include "platform/dos/memory.h"

namespace korvo::dos {

namespace {

constexpr uint8_t kDos = 0x21;
constexpr uint16_t kPatternLimit = 79;
constexpr uint16_t kDtaAttribute = 21;
constexpr uint16_t kDtaSize = 26;
constexpr uint16_t kDtaName = 30;
constexpr int kTooLong = code::kInvalidFormat;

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
    if (!created_[i].Empty() && created_[i].SameIgnoringCase(name)) created_[i].Clear();
  }
}

void DosFiles::Opened(Handle handle) {
  for (Handle& h : open_) {
    if (h == kNoHandle) {
      h = handle;
      return;
    }
  }
}

void DosFiles::Closed(Handle handle) {
  for (Handle& h : open_) {
    if (h == handle) h = kNoHandle;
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

// The transfer opens and closes its file every iteration: the text's own zero-terminated
// bytes serve as the name, and the call goes without a register record.
int DosFiles::Open(const Text& name, uint8_t mode, Handle& handle) {
  if (name.Length() > kPatternLimit) return kTooLong;
  uint16_t ax = static_cast<uint16_t>(0x3D00 | mode);
  uint16_t dx = Near(name.CStr());
  int result = DosShortCall(ax, 0, 0, dx);
  if (result != 0) return result;
  handle = ax;
  Opened(handle);
  return 0;
}

int DosFiles::Close(Handle handle) {
  if (handle == kNoHandle) return code::kInvalidHandle;
  uint16_t ax = 0x3E00;
  uint16_t dx = 0;
  int result = DosShortCall(ax, static_cast<uint16_t>(handle), 0, dx);
  Closed(handle);
  return result;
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
  return DosResult(r);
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

int DosFiles::OpenRecords(const Text& name, Handle& handle) { return Open(name, 0, handle); }

int DosFiles::CreateRecords(const Text& name, Handle& handle) {
  if (!Created(name)) {
    int result = CreateNew(name, handle);
    if (result == 0) {
      for (int i = 0; i < kNames; ++i) {
        if (created_[i].SameIgnoringCase(name)) records_[i] = true;
      }
    }
    return result;
  }
  // Ours from an earlier creation: empty it again.
  Asciiz n(name, kPatternLimit);
  Regs r = NameCall(0x3C00, n);
  r.CX() = 0;
  return TakeHandle(r, handle);
}

// Move (42h), read (3Fh) and write (40h) are each iteration's calls.
int DosFiles::Seek(Handle handle, int64_t position) {
  if (position < 0 || position > 0xFFFFFFFFll) return code::kAccessDenied;
  uint16_t ax = 0x4200;
  uint16_t dx = static_cast<uint16_t>(position & 0xFFFF);
  return DosShortCall(ax, static_cast<uint16_t>(handle), static_cast<uint16_t>(position >> 16), dx);
}

int DosFiles::FileSize(Handle handle, int64_t& size) {
  size = 0;
  uint16_t h = static_cast<uint16_t>(handle);
  uint16_t here_low = 0x4201;
  uint16_t here_high = 0;
  int result = DosShortCall(here_low, h, 0, here_high);
  if (result != 0) return result;
  uint16_t end_low = 0x4202;
  uint16_t end_high = 0;
  result = DosShortCall(end_low, h, 0, end_high);
  if (result != 0) return result;
  uint16_t ax = 0x4200;
  uint16_t dx = here_low;
  result = DosShortCall(ax, h, here_high, dx);
  if (result == 0) size = (static_cast<int64_t>(end_high) << 16) | end_low;
  return result;
}

int DosFiles::ReadRecords(Handle handle, uint8_t* buffer, uint16_t count, uint16_t& got) {
  got = 0;
  FarAddress at = AddressOf(buffer);
  uint16_t ax = 0x3F00;
  uint16_t dx = at.Offset;
  int result = DosShortCallDs(ax, static_cast<uint16_t>(handle), count, dx, at.Segment);
  if (result == 0) got = ax;
  return result;
}

int DosFiles::WriteRecords(Handle handle, const uint8_t* buffer, uint16_t count) {
  // A write of 0 bytes would cut the file at the position.
  if (count == 0) return 0;
  FarAddress at = AddressOf(buffer);
  uint16_t ax = 0x4000;
  uint16_t dx = at.Offset;
  int result = DosShortCallDs(ax, static_cast<uint16_t>(handle), count, dx, at.Segment);
  if (result == 0 && ax != count) return code::kDiskFull;  // DOS writes what fits and says nothing
  return result;
}

int DosFiles::CloseRecords(Handle handle) { return Close(handle); }

int DosFiles::DeleteFile(const Text& name) {
  if (!Created(name)) return code::kAccessDenied;
  Asciiz n(name, kPatternLimit);
  Regs r = NameCall(0x4100, n);
  Raise(kDos, r);
  int result = DosResult(r);
  if (result == 0) Forget(name);
  return result;
}

void DosFiles::Abandon() {
  for (Handle h : open_) {
    if (h != kNoHandle) Close(h);
  }
  for (int i = 0; i < kNames; ++i) {
    if (!created_[i].Empty() && records_[i]) DeleteFile(Text(created_[i]));
  }
}

}  // namespace korvo::dos
