// DOS: korvo-drive's host: the CD units of the CD-ROM extensions, read by their absolute read;
// the report on the console, the document in a file of DOS's own.
#pragma once

#include <stdint.h>

#include "platform/dos/cd_drive.h"
#include "platform/dos/console_services.h"
#include "platform/dos/files.h"
#include "platform/drive_host.h"

namespace korvo::dos {

// The report's lines on the console, each ended by the console's own row end.
class ConsoleSink final : public Sink {
 public:
  explicit ConsoleSink(Console& screen) : screen_(screen) {}
  void Put(const char* bytes, uint32_t count) override;

 private:
  Console& screen_;
  Text line_;
};

// The document to its file in pieces of a few hundred bytes; remembers the first failure.
class FileSink final : public Sink {
 public:
  explicit FileSink(DosFiles& files) : files_(files) {}
  void Start(Handle handle) { handle_ = handle; }
  void Put(const char* bytes, uint32_t count) override;
  bool Flush();
  Handle File() const { return handle_; }
  // The first failure's DOS code, 0 while none.
  int Failure() const { return failure_; }

 private:
  DosFiles& files_;
  Handle handle_ = kNoHandle;
  uint8_t buffer_[512] = {};
  uint16_t used_ = 0;
  int failure_ = 0;
};

class DosDriveHost final : public drive::DriveHost {
 public:
  // The units tested at most: each one's findings take some 4.6 KB of the one data segment.
  static constexpr uint8_t kMaxUnits = 4;

  DosDriveHost();

  Console& Screen() override { return screen_; }
  uint8_t Interruption(Text& what) override;
  bool ScreenRewrites() override { return screen_.Rewrites(); }
  void Say(const Text& line) override;
  Sink& Report() override { return report_; }
  bool FlushReport() override { return true; }
  bool DeviceName(uint8_t index, Text& name) override;
  bool NamesDrive(const char* word) override;
  drive::Opening OpenDrive(const char* name, drive::Identity& id, drive::DrivePort*& port, Text& note,
                           Text& hint) override;
  Sink* CreateOutput(drive::Output which, const char* path, Text& made, Text& reason) override;
  drive::Delivery CloseOutput(drive::Output which, Text& reason) override;
  void DiscardOutput(drive::Output which) override;
  // KDRIVE reads no saved document back: its 64 KiB of code have no room for the reader.
  bool LoadFile(const char*, const char*&, uint32_t&, Text& reason) override {
    reason = "not on DOS";
    return false;
  }
  // KDRIVE keeps no map and no image (no room in its 64 KiB of code): its options refuse them.
  bool FileLength(const char*, uint64_t&, bool&, Text& reason) override { return NotOnDos(reason); }
  bool OpenImage(const char*, uint64_t, Text& reason) override { return NotOnDos(reason); }
  bool WriteImage(uint64_t, const uint8_t*, uint32_t, Text& reason) override { return NotOnDos(reason); }
  bool SyncImage(Text& reason) override { return NotOnDos(reason); }
  Sink* BeginMap(const char*, Text& reason) override {
    NotOnDos(reason);
    return nullptr;
  }
  bool FinishMap(Text& reason) override { return NotOnDos(reason); }
  // The map keeps to its own table in DOS's 640 KiB.
  drive::RangeRoom* MapRoom() override { return nullptr; }
  Text SystemName() override;
  static bool NotOnDos(Text& reason) {
    reason = "not on DOS";
    return false;
  }
  void Exit(uint8_t code) override { screen_.Exit(code); }

 private:
  void ListUnits();
  bool IsCdUnit(uint8_t unit);
  Text DriverName();

  DosScreen screen_;
  // The document's file, created, written and closed, or removed when it could not be written
  // whole; nothing else of DOS's files.
  DosFiles files_;
  ConsoleSink report_{screen_};
  FileSink outputs_[drive::kOutputs] = {FileSink{files_}, FileSink{files_}};
  Text output_paths_[drive::kOutputs];
  CdDrive cd_{screen_};
  bool listed_ = false;
  uint8_t unit_count_ = 0;
  uint8_t units_[kMaxUnits] = {};
  Text driver_;
};

}  // namespace korvo::dos
