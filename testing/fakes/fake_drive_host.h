// Fakes beneath korvo-drive's core: a drive on a clock of its own, and a host of such drives
// on the simulated PC's screen that records what the program said, reported and wrote.
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/drive_host.h"
#include "platform/sim/sim_pc.h"

namespace korvo::fakes {

// A read costs a move that grows with the distance and a transfer whose speed grows with the
// position, as on a CAV drive; a failed read costs fail_microseconds more, as a drive's
// retries do. Sectors can fail always, once, or every read from the Nth on; every sector read
// whole is marked in read_ok (sized to the capacity, when given). A request read whole and
// asked again at once comes from the drive's buffer, at 2 us a sector.
class FakeDrive final : public drive::DrivePort {
 public:
  drive::ReadResult Read(uint32_t lba, uint16_t sectors) override {
    reads.emplace_back(lba, sectors);
    if (gone_after >= 0 && reads.size() > static_cast<size_t>(gone_after)) return gone_as;
    processor += processor_per_read;
    if (buffer_hits && lba == last_lba && sectors == last_sectors) {
      now += uint64_t{sectors} * 2;  // from the drive's buffer, at its interface's speed
      last_ok = {lba, sectors};
      return drive::ReadResult::kOk;
    }
    last_lba = 0xFFFFFFFFu;
    bool ahead = lba >= ahead_from && uint64_t{lba} + sectors <= ahead_to;
    for (uint32_t s = lba; s < lba + sectors && ahead; ++s) ahead = bad.count(s) == 0;
    if (ahead) {
      now += uint64_t{sectors} * 2;  // read meanwhile into the drive's buffer
      head = lba + sectors;
      for (uint32_t s = lba; s < lba + sectors && s < read_ok.size(); ++s) read_ok[s] = true;
      last_ok = {lba, sectors};
      return drive::ReadResult::kOk;
    }
    uint32_t distance = lba > head ? lba - head : head - lba;
    if (distance > 32) now += 1000 + distance / 100;
    now += uint64_t{sectors} * SectorMicroseconds(lba);
    head = lba + sectors;
    bool failed = all_fail;
    for (uint32_t s = lba; s < lba + sectors && !failed; ++s) failed = bad.count(s) != 0 || flaky.erase(s) != 0;
    if (failed) {
      now += fail_microseconds;
      ++failed_reads;
      ahead_from = lba + sectors;
      ahead_to = ahead_from + read_ahead;
      return drive::ReadResult::kUnreadable;
    }
    for (uint32_t s = lba; s < lba + sectors && s < read_ok.size(); ++s) read_ok[s] = true;
    last_lba = lba;
    last_sectors = sectors;
    last_ok = {lba, sectors};
    return drive::ReadResult::kOk;
  }
  // The disc's bytes, each sector's its own (ByteOf), for the last request read whole.
  const uint8_t* Bytes() override {
    if (bytes_of.first != last_ok.first || bytes_of.second != last_ok.second) {
      bytes.resize(size_t{last_ok.second} * drive::kSectorBytes);
      for (uint32_t s = 0; s < last_ok.second; ++s) {
        for (uint32_t j = 0; j < drive::kSectorBytes; ++j) bytes[s * drive::kSectorBytes + j] = ByteOf(last_ok.first + s, j);
      }
      bytes_of = last_ok;
    }
    return bytes.data();
  }
  static uint8_t ByteOf(uint32_t lba, uint32_t at) { return static_cast<uint8_t>(lba * 131 + (lba >> 8) + at * 7 + 1); }
  uint64_t Microseconds() override { return now; }
  bool ProcessorMicroseconds(uint64_t& microseconds) override {
    microseconds = processor;
    return counts_processor;
  }

  // 20 us a sector at the start down to 10 us at the end of a 1,000,000-sector disc, and on.
  static uint64_t SectorMicroseconds(uint32_t lba) { return lba >= 1000000 ? 10 : 20 - uint64_t{lba} * 10 / 1000000; }

  uint64_t now = 0;
  uint32_t head = 0;
  // The same request again comes from the drive's buffer, as it does on a real drive.
  bool buffer_hits = true;
  uint32_t last_lba = 0xFFFFFFFFu;
  uint16_t last_sectors = 0;
  bool counts_processor = true;
  uint64_t processor = 0;
  uint64_t processor_per_read = 5;
  std::set<uint32_t> bad;
  std::set<uint32_t> flaky;  // fails once
  bool all_fail = false;
  uint64_t fail_microseconds = 36000;  // what a failed read costs the emulated IDE drive
  // Sectors after a failed request that the drive reads into its buffer meanwhile: asked for
  // then, they come at 2 us a sector.
  uint32_t read_ahead = 0;
  uint32_t ahead_from = 0;
  uint32_t ahead_to = 0;
  int failed_reads = 0;
  std::vector<bool> read_ok;
  int gone_after = -1;
  drive::ReadResult gone_as = drive::ReadResult::kMediumGone;
  std::vector<std::pair<uint32_t, uint16_t>> reads;
  std::pair<uint32_t, uint16_t> last_ok{0, 0};
  std::pair<uint32_t, uint16_t> bytes_of{0, 0};
  std::vector<uint8_t> bytes;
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

  Console& Screen() override { return pc; }
  // Interrupts once the drives have taken interrupt_after reads in all (0: from the start).
  uint8_t Interruption(Text& what) override {
    size_t reads = 0;
    for (const Drive& d : drives) reads += d.Port.reads.size();
    if (interrupt_code == 0 || reads < interrupt_after) return 0;
    what = interrupt_what.c_str();
    ++interruption_asked;
    return interrupt_code;
  }
  bool ScreenRewrites() override { return rewrites; }
  void Say(const Text& line) override { said += std::string(line.Data(), line.Length()) + "\n"; }
  Sink& Report() override { return report; }
  bool FlushReport() override { return !report_breaks; }
  bool DeviceName(uint8_t index, Text& name) override {
    if (index >= drives.size()) return false;
    name = drives[index].Name.c_str();
    return true;
  }
  // The drives' names, and any other name under /dev/sr.
  bool NamesDrive(const char* word) override {
    for (const Drive& d : drives)
      if (d.Name == word) return true;
    return std::string(word).rfind("/dev/sr", 0) == 0;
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
  // A name in files is taken: an output goes to NAME-1, NAME-2, ... as the hosts do it.
  Sink* CreateOutput(drive::Output which, const char* path, Text& made, Text& reason) override {
    Written& w = Of(which);
    w.path = path == nullptr ? "-" : path;
    if (w.refuse) {
      reason = "cannot create ";
      reason.Append(w.path.c_str()).Append(": Permission denied");
      return nullptr;
    }
    for (int n = 1; files.count(w.path) != 0; ++n) w.path = std::string(path) + "-" + std::to_string(n);
    made = w.path.c_str();
    return &w.sink;
  }
  drive::Delivery CloseOutput(drive::Output which, Text& reason) override {
    Written& w = Of(which);
    w.closed = true;
    if (!w.breaks) return drive::Delivery::kWhole;
    reason = "No space left on device";
    return drive::Delivery::kRemoved;
  }
  void DiscardOutput(drive::Output which) override { Of(which).discarded = true; }
  // The files of saved, by name.
  bool LoadFile(const char* path, const char*& bytes, uint32_t& length, Text& reason) override {
    auto it = saved.find(path);
    if (it == saved.end()) {
      reason = "cannot read ";
      reason.Append(path).Append(": No such file or directory");
      return false;
    }
    bytes = it->second.data();
    length = static_cast<uint32_t>(it->second.size());
    return true;
  }
  // The files of saved, written as a disk keeps them: what the image held at its last sync, and
  // a map only once renamed into place. writes_fail_after: the writes (image and map) that
  // succeed before every one fails, -1 for none.
  bool FileLength(const char* path, uint64_t& length, bool& absent, Text&) override {
    auto it = saved.find(path);
    absent = it == saved.end();
    length = absent ? 0 : it->second.size();
    return true;
  }
  bool OpenImage(const char* path, uint64_t length, Text& reason) override {
    image_path = path;
    if (refuse_image) return Fail(reason);
    std::string& image = saved[path];
    if (image.size() < length) image.resize(length, '\0');
    synced_image = image;
    return true;
  }
  bool WriteImage(uint64_t offset, const uint8_t* bytes, uint32_t length, Text& reason) override {
    if (!Writes()) return Fail(reason);
    std::string& image = saved[image_path];
    if (image.size() < offset + length) image.resize(offset + length, '\0');
    image.replace(offset, length, reinterpret_cast<const char*>(bytes), length);
    ++image_writes;
    return true;
  }
  bool SyncImage(Text&) override {
    synced_image = saved[image_path];
    return true;
  }
  Sink* BeginMap(const char* path, Text& reason) override {
    map_path = path;
    new_map.text.clear();
    if (!Writes()) {
      Fail(reason);
      return nullptr;
    }
    return &new_map;
  }
  bool FinishMap(Text& reason) override {
    if (!Writes()) return Fail(reason);
    saved[map_path] = new_map.text;
    // What a kill -9 from now until the next map would leave.
    kills.push_back({new_map.text, synced_image});
    return true;
  }
  bool Writes() { return writes_fail_after < 0 || writes++ < writes_fail_after; }
  static bool Fail(Text& reason) {
    reason = "cannot write: No space left on device";
    return false;
  }
  struct Kill {
    std::string Map;
    std::string Image;
  };

  // Lends as the Linux host does, up to most_ranges.
  class Ranges final : public drive::RangeRoom {
   public:
    void* Lend(uint32_t bytes) override {
      blocks.emplace_back((bytes + 7) / 8);
      return blocks.back().data();
    }
    uint32_t MostRanges() override { return most; }
    uint32_t most = 1u << 22;
    std::vector<std::vector<uint64_t>> blocks;
  };
  drive::RangeRoom* MapRoom() override { return lends ? &ranges : nullptr; }
  Text SystemName() override { return "Test 1.0"; }
  void Exit(uint8_t code) override { exit_code = code; }

  // The document the test made goes to a file in $KORVO_TEST_DOCUMENTS, when that is set, so
  // that every one of them is held to the document's schema (testing/shared/drive_schema_test.py);
  // the picture to $KORVO_TEST_PICTURES, for a browser to draw (testing/browser/).
  ~FakeDriveHost() {
    Keep("KORVO_TEST_DOCUMENTS", document.sink.text, ".json");
    Keep("KORVO_TEST_PICTURES", picture.sink.text, ".svg");
  }
  static void Keep(const char* variable, const std::string& text, const char* extension) {
    const char* folder = std::getenv(variable);
    if (folder == nullptr || text.empty()) return;
    static int made = 0;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test == nullptr ? "none" : std::string(test->test_suite_name()) + "." + test->name();
    std::ofstream(std::string(folder) + "/" + name + "-" + std::to_string(++made) + extension) << text;
  }

  sim::SimPc pc;
  bool lends = true;  // false: the maps keep to their own tables, as on DOS
  Ranges ranges;
  bool rewrites = true;
  uint8_t interrupt_code = 0;
  size_t interrupt_after = 0;
  std::string interrupt_what = "Ctrl-C";
  int interruption_asked = 0;
  std::set<std::string> files;  // names already taken
  std::vector<Drive> drives;
  std::vector<std::string> opened;
  std::string said;
  StringSink report;
  // What became of an output.
  struct Written {
    StringSink sink;
    std::string path;
    bool refuse = false;  // its file cannot be made
    bool breaks = false;  // not all of it reaches its file
    bool closed = false;
    bool discarded = false;
  };
  Written document;
  Written picture;
  Written& Of(drive::Output which) { return which == drive::Output::kDocument ? document : picture; }
  std::map<std::string, std::string> saved;
  std::string image_path;
  std::string synced_image;
  std::string map_path;
  StringSink new_map;
  bool refuse_image = false;
  int writes_fail_after = -1;
  int writes = 0;
  int image_writes = 0;
  std::vector<Kill> kills;
  bool report_breaks = false;
  int exit_code = -1;
};

}  // namespace korvo::fakes
