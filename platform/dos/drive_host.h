// DOS: korvo-drive's host: the CD units of the CD-ROM extensions, read by their absolute read;
// the report on the console, the document in a file of DOS's own.
#pragma once

#include <stdint.h>

#include "platform/dos/cd_drive.h"
#include "platform/dos/dos_platform.h"
#include "platform/drive_host.h"

namespace korvo::dos {

// The report's lines on the console, each ended by the console's own row end.
class ConsoleSink final : public Sink {
 public:
  explicit ConsoleSink(Platform& pc) : pc_(pc) {}
  void Put(const char* bytes, uint32_t count) override;

 private:
  Platform& pc_;
  Text line_;
};

// The document to its file in pieces of a few hundred bytes; remembers the first failure.
class FileSink final : public Sink {
 public:
  explicit FileSink(Platform& pc) : pc_(pc) {}
  void Start(Handle handle) { handle_ = handle; }
  void Put(const char* bytes, uint32_t count) override;
  bool Flush();
  Handle File() const { return handle_; }
  // The first failure's DOS code, 0 while none.
  int Failure() const { return failure_; }

 private:
  Platform& pc_;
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

  Platform& Screen() override { return pc_; }
  uint8_t Interruption(Text& what) override;
  bool ScreenRewrites() override { return pc_.Rewrites(); }
  void Say(const Text& line) override;
  Sink& Report() override { return report_; }
  bool FlushReport() override { return true; }
  bool DriveName(uint8_t index, Text& name) override;
  bool NamesDrive(const char* word) override;
  drive::Opening OpenDrive(const char* name, drive::Identity& id, drive::DrivePort*& port, Text& note,
                           Text& hint) override;
  Sink* CreateDocument(const char* path, Text& made, Text& reason) override;
  drive::Closing CloseDocument(Text& reason) override;
  Text SystemName() override;
  void Exit(uint8_t code) override { pc_.Exit(code); }

 private:
  void ListUnits();
  bool IsCdUnit(uint8_t unit);
  Text DriverName();

  DosPlatform pc_;
  ConsoleSink report_{pc_};
  FileSink document_{pc_};
  Text document_path_;
  CdDrive cd_{pc_};
  bool listed_ = false;
  uint8_t unit_count_ = 0;
  uint8_t units_[kMaxUnits] = {};
  Text driver_;
};

}  // namespace korvo::dos
