// Linux: korvo-drive's host: the kernel's optical drives, read through O_DIRECT and asked
// through sysfs, udev and libsgutils2; the report on standard output, the status lines and the
// diagnostics on standard error.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/drive_host.h"
#include "platform/linux/console_services.h"
#include "platform/linux/direct_drive.h"
#include "platform/linux/drive_sysfs.h"

namespace korvo::linux_pc {

// Collects bytes and writes them out whole to a descriptor; text for the terminal (shown)
// with every malformed UTF-8 sequence as U+FFFD, as the JSON document writes it.
class FdSink final : public Sink {
 public:
  explicit FdSink(int fd, bool shown = false) : fd_(fd), shown_(shown) {}
  void Put(const char* bytes, uint32_t count) override { pending_.append(bytes, count); }
  void MoveTo(int fd) { fd_ = fd; }
  int Descriptor() const { return fd_; }
  // False when the bytes did not all reach the descriptor; Error() then says why (an errno).
  bool Flush();
  int Error() const { return error_; }

 private:
  int fd_;
  bool shown_;
  int error_ = 0;
  std::string pending_;
};

// Memory for the maps, from the heap, kept until the program ends.
class HeapRanges final : public drive::RangeRoom {
 public:
  void* Lend(uint32_t bytes) override;
  uint32_t MostRanges() override { return kMostRanges; }
  // Room for every sector of a dual-layer DVD to be a range of its own, and then some.
  static constexpr uint32_t kMostRanges = 1u << 22;

 private:
  std::vector<std::unique_ptr<uint64_t[]>> blocks_;
};

class LinuxDriveHost final : public drive::DriveHost {
 public:
  explicit LinuxDriveHost(const DriveRoots& roots = DriveRoots()) : roots_(roots) {}
  ~LinuxDriveHost();

  Console& Screen() override;
  uint8_t Interruption(Text& what) override;
  bool ScreenRewrites() override;
  void Say(const Text& line) override;
  Sink& Report() override { return report_; }
  bool FlushReport() override { return report_.Flush(); }
  bool DeviceName(uint8_t index, Text& name) override;
  bool NamesDrive(const char* word) override;
  drive::Opening OpenDrive(const char* name, drive::Identity& id, drive::DrivePort*& port, Text& note,
                           Text& hint) override;
  Sink* CreateOutput(drive::Output which, const char* path, Text& made, Text& reason) override;
  drive::Delivery CloseOutput(drive::Output which, Text& reason) override;
  void DiscardOutput(drive::Output which) override;
  bool LoadFile(const char* path, const char*& bytes, uint32_t& length, Text& reason) override;
  bool FileLength(const char* path, uint64_t& length, bool& absent, Text& reason) override;
  bool OpenImage(const char* path, uint64_t length, Text& reason) override;
  bool WriteImage(uint64_t offset, const uint8_t* bytes, uint32_t length, Text& reason) override;
  bool SyncImage(Text& reason) override;
  Sink* BeginMap(const char* path, Text& reason) override;
  bool FinishMap(Text& reason) override;
  drive::RangeRoom* MapRoom() override { return &ranges_; }
  Text SystemName() override;
  void Exit(uint8_t code) override;

 private:
  DriveRoots roots_;
  HeapRanges ranges_;
  std::unique_ptr<LinuxScreen> screen_;
  FdSink report_{1, true};
  std::unique_ptr<FdSink> outputs_[drive::kOutputs];
  std::string output_paths_[drive::kOutputs];  // the files this run made, empty for a stream
  std::string loaded_;
  // An open of path as the document's file: a stream as it is, else created new; -1 and errno.
  int OpenOutputFile(const std::string& path, bool& made);
  std::unique_ptr<DirectDrive> drive_;
  int image_ = -1;
  std::string image_path_;
  std::unique_ptr<FdSink> map_;
  std::string map_path_;  // where the map goes, and the new file it is written to first
  std::string map_new_;
  bool listed_ = false;
  std::vector<std::string> drives_;
};

}  // namespace korvo::linux_pc
