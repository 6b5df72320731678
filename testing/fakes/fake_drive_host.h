// Fakes beneath korvo-drive's core: a drive on a clock of its own, and a host of such drives
// on the simulated PC's screen that records what the program said, reported and wrote.
#pragma once

#include <stdint.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/drive_host.h"
#include "platform/sim/sim_pc.h"

namespace korvo::fakes {

// A read costs a move that grows with the distance and a transfer whose speed grows with the
// position, as on a CAV drive. Sectors can fail always, once, or every read from the Nth on.
class FakeDrive final : public drive::DrivePort {
 public:
  drive::ReadResult Read(uint32_t lba, uint16_t sectors) override {
    reads.emplace_back(lba, sectors);
    if (gone_after >= 0 && reads.size() > static_cast<size_t>(gone_after)) return gone_as;
    uint32_t distance = lba > head ? lba - head : head - lba;
    if (distance > 32) now += 1000 + distance / 100;
    now += uint64_t{sectors} * SectorMicroseconds(lba);
    head = lba + sectors;
    for (uint32_t s = lba; s < lba + sectors; ++s) {
      if (bad.count(s) != 0) return drive::ReadResult::kUnreadable;
      if (flaky.erase(s) != 0) return drive::ReadResult::kUnreadable;
    }
    return drive::ReadResult::kOk;
  }
  uint64_t Microseconds() override { return now; }

  // 20 us a sector at the start down to 10 us at the end of a 1,000,000-sector disc.
  static uint64_t SectorMicroseconds(uint32_t lba) { return 20 - uint64_t{lba} * 10 / 1000000; }

  uint64_t now = 0;
  uint32_t head = 0;
  std::set<uint32_t> bad;
  std::set<uint32_t> flaky;  // fails once
  int gone_after = -1;
  drive::ReadResult gone_as = drive::ReadResult::kMediumGone;
  std::vector<std::pair<uint32_t, uint16_t>> reads;
};

class StringSink final : public Sink {
 public:
  void Put(const char* bytes, uint32_t count) override { text.append(bytes, count); }
  std::string text;
};

class FakeDriveHost final : public drive::DriveHost {
 public:
  struct Drive {
    std::string Name;
    drive::Opening Opens = drive::Opening::kOpen;
    drive::Identity Id;  // what the open fills in beyond the names
    std::string Note;
    std::string Hint;
    FakeDrive Port;
  };

  // A drive with a DVD of capacity sectors in it, named as Linux names them.
  Drive& AddDrive(const std::string& name, uint32_t capacity = 1000000) {
    drives.emplace_back();
    Drive& d = drives.back();
    d.Name = name;
    d.Id.Vendor = "KORVO";
    d.Id.Model = "TEST DVD";
    d.Id.State = drive::DriveState::kDiscIn;
    d.Id.HasProfile = true;
    d.Id.Profile = 0x10;
    d.Id.HasCapacity = true;
    d.Id.Capacity = capacity;
    d.Id.SectorBytes = drive::kSectorBytes;
    return d;
  }

  Platform& Screen() override { return pc; }
  void Say(const Text& line) override { said += std::string(line.Data(), line.Length()) + "\n"; }
  Sink& Report() override { return report; }
  bool FlushReport() override { return true; }
  bool DriveName(uint8_t index, Text& name) override {
    if (index >= drives.size()) return false;
    name = drives[index].Name.c_str();
    return true;
  }
  drive::Opening OpenDrive(const char* name, drive::Identity& id, drive::DrivePort*& port, Text& note,
                           Text& hint) override {
    opened.push_back(name);
    for (Drive& d : drives) {
      if (d.Name != name) continue;
      id = d.Id;
      id.Device = name;
      id.Shown = name;
      note = d.Note.c_str();
      hint = d.Hint.c_str();
      port = &d.Port;
      return d.Opens;
    }
    id.Device = name;
    id.Shown = name;
    note = "no such block device";
    return drive::Opening::kNotADrive;
  }
  Sink* CreateDocument(const char* path, Text& reason) override {
    document_path = path == nullptr ? "-" : path;
    if (refuse_document) {
      reason = "cannot create ";
      reason.Append(document_path.c_str()).Append(": File exists");
      return nullptr;
    }
    return &document;
  }
  bool CloseDocument() override {
    closed_document = true;
    return !document_breaks;
  }
  Text SystemName() override { return "Test 1.0"; }
  void Exit(uint8_t code) override { exit_code = code; }

  sim::SimPc pc;
  std::vector<Drive> drives;
  std::vector<std::string> opened;
  std::string said;
  StringSink report;
  StringSink document;
  std::string document_path;
  bool refuse_document = false;
  bool document_breaks = false;
  bool closed_document = false;
  int exit_code = -1;
};

}  // namespace korvo::fakes
