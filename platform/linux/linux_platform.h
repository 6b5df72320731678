// Linux: the platform that korvo runs on, put together from its services.
#pragma once

#include <stdlib.h>

#include <string>

#include "platform/platform.h"
#include "platform/linux/cdrom.h"
#include "platform/linux/console_services.h"
#include "platform/linux/files.h"
#include "platform/linux/memory.h"
#include "platform/linux/units.h"

namespace korvo::linux_pc {

struct LinuxRoots {
  std::string Proc = "/proc";
  std::string Sys = "/sys";
  std::string Dev = "/dev";
};

class LinuxPlatform final : public LinuxConsoleServices<Platform> {
 public:
  explicit LinuxPlatform(const LinuxRoots& roots = LinuxRoots(), int input_fd = 0, int output_fd = 1);
  ~LinuxPlatform() = default;

  // Ends a run that cannot go on: the log's held text written, the scratch file removed, the
  // terminal restored.
  [[noreturn]] void Abandon(uint8_t code);

  // The survey starts a failing search up to 64 times in a row with no console call between,
  // and asking a drive without a disc costs tens of milliseconds each time.
  int FindFirst(const Text& pattern, uint8_t mask, SearchEntry& entry) override {
    console_.CheckBreak();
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
  // The random read's block, one at a time and obtained in every iteration, comes straight from
  // the heap, as the bare calls take it: at most 64 KiB beside the budget, which bounds the walk.
  void* ObtainReadBlock(uint16_t size) override { return size == 0 ? nullptr : malloc(size); }
  void ReleaseReadBlock(void* block, uint16_t) override { free(block); }

  int MediumStatus(DriveNumber drive) override { return cdrom_.MediumStatus(drive); }
  Text UnitRemark(DriveNumber drive) override { return cdrom_.Remark(drive); }
  void CheckBreak() override { console_.CheckBreakFlag(); }

  LowMemory& Low() override { return low_; }
  void CallInterrupt(uint8_t number, Regs& regs) override { cdrom_.Call(number, regs); }

  // A segment where nothing of the host lives: buffers are only ever reached through low_.
  static constexpr uint16_t kLowSegment = 0x2000;

 private:
  LowMemory low_{kLowSegment, 0};
  UnitTable units_;
  LinuxFiles files_;
  LinuxMemory memory_;
  LinuxCdrom cdrom_;
};

}  // namespace korvo::linux_pc
