// DOS: the platform on the machine it was written for.
#pragma once

#include "platform/dos/console_services.h"
#include "platform/dos/files.h"
#include "platform/dos/machine.h"
#include "platform/dos/memory.h"
#include "platform/platform.h"

namespace korvo::dos {

// Serves the platform boundary by handing file calls to files_ and memory calls to memory_, while
// the base class answers for console and time. Result codes, handles and sizes pass through
// unchanged, so their rules are those of the member that does the work. The break path reaches
// files_ and the inherited clock_ from inside a console call, so both must be fit for it whenever
// the console is used.
class DosPlatform final : public DosConsoleServices<Platform> {
 public:
  DosPlatform();

  int FindFirst(const Text& pattern, uint8_t mask, SearchEntry& entry) override {
    return files_.FindFirst(pattern, mask, entry);
  }
  int FindNext(SearchEntry& entry) override { return files_.FindNext(entry); }
  int CreateText(const Text& name, Handle& handle) override { return files_.CreateText(name, handle); }
  int AppendText(const Text& name, Handle& handle) override { return files_.AppendText(name, handle); }
  int WriteText(Handle handle, const Text& text) override { return files_.WriteText(handle, text); }
  int CloseText(Handle handle) override { return files_.CloseText(handle); }
  int CheckText(Handle handle, const Text& name) override { return files_.CheckText(handle, name); }
  int OpenRecords(const Text& name, Handle& handle) override { return files_.OpenRecords(name, handle); }
  int Seek(Handle handle, int64_t position) override { return files_.Seek(handle, position); }
  int FileSize(Handle handle, int64_t& size) override { return files_.FileSize(handle, size); }
  int ReadRecords(Handle handle, uint8_t* buffer, uint16_t count, uint16_t& got) override {
    return files_.ReadRecords(handle, buffer, count, got);
  }
  int WriteRecords(Handle handle, const uint8_t* buffer, uint16_t count) override {
    return files_.WriteRecords(handle, buffer, count);
  }
  int CloseRecords(Handle handle) override { return files_.CloseRecords(handle); }
  int CreateScratch(Handle& handle) override { return files_.CreateScratch(handle); }
  int RemoveScratch(Handle handle) override { return files_.RemoveScratch(handle); }

  uint32_t LargestFreeBlock() override { return memory_.LargestFreeBlock(); }
  void* Obtain(uint16_t size) override { return memory_.Obtain(size); }
  void Release(void* block, uint16_t size) override { memory_.Release(block, size); }
  void* ObtainReadBlock(uint16_t size) override { return memory_.ObtainReadBlock(size); }
  void ReleaseReadBlock(void* block, uint16_t size) override { memory_.ReleaseReadBlock(block, size); }

  // DOS tells of a failing drive through the codes of the file calls, and of nothing more.
  int MediumStatus(DriveNumber) override { return code::kOk; }
  Text UnitRemark(DriveNumber) override { return Text(); }
  // May not return: unless breaks were left to the caller, a Ctrl-Break already seen runs OnBreak
  // and ends the program with 255.
  void CheckBreak() override { console_.CheckBreakFlag(); }

  LowMemory& Low() override { return low_; }
  // The real interrupt: ES:BX and DS:DX are real addresses.
  void CallInterrupt(uint8_t number, Regs& regs) override { korvo_raise(number, &regs); }

 private:
  // Static because the console keeps a plain function pointer; self is the DosPlatform handed over
  // with it in the constructor.
  static void OnBreak(void* self);

  DosFiles files_;
  DosMemory memory_;
  // Starts at 0, 0 because the data segment is known only at run time; the constructor body sets
  // it through PlaceInSegment.
  LowMemory low_{0, 0};
};

}  // namespace korvo::dos
