// Fakes beneath korvo-drive's core: a drive on a clock of its own, and a host of such drives
// on the simulated PC's screen that records what the program said, reported and wrote.
#pragma once

#include <gtest/gtest.h>
#include <stdint.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/drive_host.h"
#include "platform/sim/sim_pc.h"
#include "testing/fakes/drive_faults.h"

namespace korvo::fakes {

// A read costs a move that grows with the distance and a transfer whose speed grows with the
// position, as on a CAV drive; a failed read costs fail_microseconds more, as a drive's
// retries do. Sectors can fail always or once, and any read as its faults say (the host's, when
// it is one of a host's drives); every sector read whole is marked in read_ok, every sector of
// a read that failed as unreadable in read_failed (each when sized to the capacity). A request read whole and
// asked again at once comes from the drive's buffer, at 2 us a sector.
class FakeDrive final : public drive::DrivePort {
 public:
  drive::ReadResult Read(uint32_t lba, uint16_t sectors) override {
    reads.emplace_back(lba, sectors);
    Faults().Tick();
    int fault = Faults().Take(DriveCall::kRead, letter);
    drive::ReadResult faulted = fault != 0 ? ReadResultOf(fault) : drive::ReadResult::kOk;
    if (fault != 0) Faults().NoteFailure(DriveFailure{DriveCall::kRead, fault, letter, ""});
    if (faulted != drive::ReadResult::kOk && faulted != drive::ReadResult::kUnreadable) return faulted;
    processor += processor_per_read;
    if (buffer_hits && lba == last_lba && sectors == last_sectors && fault == 0) {
      now += uint64_t{sectors} * 2;  // from the drive's buffer, at its interface's speed
      last_ok = {lba, sectors};
      return drive::ReadResult::kOk;
    }
    last_lba = 0xFFFFFFFFu;
    bool ahead = lba >= ahead_from && uint64_t{lba} + sectors <= ahead_to && fault == 0;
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
    bool failed = fault != 0;
    for (uint32_t s = lba; s < lba + sectors && !failed; ++s) failed = bad.count(s) != 0 || flaky.erase(s) != 0;
    if (failed) {
      for (uint32_t s = lba; s < lba + sectors && s < read_failed.size(); ++s) read_failed[s] = true;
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
  uint64_t Microseconds() override {
    Faults().Tick();
    return now;
  }
  bool ProcessorMicroseconds(uint64_t& microseconds) override {
    Faults().Tick();
    int fault = Faults().Take(DriveCall::kProcessorTime, letter);
    if (fault != 0) {
      Faults().NoteFailure(DriveFailure{DriveCall::kProcessorTime, fault, letter, ""});
      return false;
    }
    microseconds = processor;
    return true;
  }

  // The host's faults for one of its drives, else the drive's own.
  DriveFaults& Faults() { return faults != nullptr ? *faults : own_faults; }
  // Every read from the (reads + 1)th on ends as: the disc gone, changed, or the drive gone.
  void GoneAfter(uint32_t reads, drive::ReadResult as = drive::ReadResult::kMediumGone) {
    Faults().Add(DriveFault{DriveCall::kRead, reads + 1, CodeOf(as), true, letter});
  }

  // 20 us a sector at the start down to 10 us at the end of a 1,000,000-sector disc, and on.
  static uint64_t SectorMicroseconds(uint32_t lba) { return lba >= 1000000 ? 10 : 20 - uint64_t{lba} * 10 / 1000000; }

  uint64_t now = 0;
  uint32_t head = 0;
  // The same request again comes from the drive's buffer, as it does on a real drive.
  bool buffer_hits = true;
  uint32_t last_lba = 0xFFFFFFFFu;
  uint16_t last_sectors = 0;
  uint64_t processor = 0;
  uint64_t processor_per_read = 5;
  std::set<uint32_t> bad;
  std::set<uint32_t> flaky;  // fails once
  uint64_t fail_microseconds = 36000;  // what a failed read costs the emulated IDE drive
  // Sectors after a failed request that the drive reads into its buffer meanwhile: asked for
  // then, they come at 2 us a sector.
  uint32_t read_ahead = 0;
  uint32_t ahead_from = 0;
  uint32_t ahead_to = 0;
  int failed_reads = 0;
  std::vector<bool> read_ok;
  std::vector<bool> read_failed;  // each sector in a read that failed, when sized
  std::vector<std::pair<uint32_t, uint16_t>> reads;
  std::pair<uint32_t, uint16_t> last_ok{0, 0};
  std::pair<uint32_t, uint16_t> bytes_of{0, 0};
  std::vector<uint8_t> bytes;
  DriveFaults* faults = nullptr;  // a host's
  DriveFaults own_faults;
  uint8_t letter = 0;  // its calls' letter on the host's faults
};

class StringSink final : public Sink {
 public:
  void Put(const char* bytes, uint32_t count) override { text.append(bytes, count); }
  std::string text;
};

// Calls on the host and its drives fail as its faults say. A file an output makes is taken
// (files), and a document written whole can be read again (saved) by its name; a file that is
// removed again goes from both.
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
    d.Port.faults = &faults;
    d.Port.letter = static_cast<uint8_t>('A' + drives.size() - 1);
    return d;
  }

  // The output's file cannot be made, or does not get all of it, with errno's words.
  void Refuse(drive::Output which, int error = EACCES) {
    faults.Add(DriveFault{DriveCall::kCreateOutput, 1, error, true, LetterOf(which)});
  }
  void Break(drive::Output which, int error = ENOSPC) {
    faults.Add(DriveFault{DriveCall::kCloseOutput, 1, error, true, LetterOf(which)});
  }

  Console& Screen() override { return pc; }
  // Interrupts once the drives have taken interrupt_after reads in all (0: from the start), or
  // from the call its fault fails on.
  uint8_t Interruption(Text& what) override {
    faults.Tick();
    if (int fault = faults.Take(DriveCall::kInterruption, 0); fault != 0 && interrupt_code == 0) {
      faults.NoteFailure(DriveFailure{DriveCall::kInterruption, fault, 0, ""});
      interrupt_code = static_cast<uint8_t>(fault);
      interrupt_what = fault == 143 ? "SIGTERM" : fault == 129 ? "SIGHUP" : "Ctrl-C";
      interrupt_after = 0;
    }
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
  bool FlushReport() override {
    faults.Tick();
    int fault = faults.Take(DriveCall::kFlushReport, 0);
    if (fault == 0) return true;
    faults.NoteFailure(DriveFailure{DriveCall::kFlushReport, fault, 0, "report"});
    return false;
  }
  // The drives are listed once, at the first call, as the hosts do it: a list that cannot be
  // had is a machine without drives.
  bool DeviceName(uint8_t index, Text& name) override {
    faults.Tick();
    if (!listed) {
      listed = true;
      if (int fault = faults.Take(DriveCall::kDeviceName, 0); fault != 0) {
        faults.NoteFailure(DriveFailure{DriveCall::kDeviceName, fault, 0, ""});
        unlisted = true;
      }
    }
    if (unlisted || index >= drives.size()) return false;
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
    faults.Tick();
    opened.push_back(name);
    for (Drive& d : drives) {
      if (d.Name != name) continue;
      id = d.Id;
      id.Device = name;
      id.Shown = name;
      note = d.Note.c_str();
      hint = d.Hint.c_str();
      port = &d.Port;
      int fault = faults.Take(DriveCall::kOpenDrive, d.Port.letter);
      if (fault == 0) return d.Opens;
      // As the Linux host tells them apart.
      faults.NoteFailure(DriveFailure{DriveCall::kOpenDrive, fault, d.Port.letter, name});
      hint = "";
      note = "";
      switch (fault) {
        case EACCES:
          note = "permission denied: join the cdrom group";
          hint = "sudo usermod -aG cdrom $USER";
          return drive::Opening::kNoAccess;
        case ENOMEDIUM: return drive::Opening::kNoDisc;
        case ENXIO: note = "not an optical drive the kernel knows"; return drive::Opening::kNotADrive;
        default:
          note = "cannot open: ";
          note.Append(std::strerror(fault));
          return drive::Opening::kFailed;
      }
    }
    id.Device = name;
    id.Shown = name;
    note = "no such block device";
    return drive::Opening::kNotADrive;
  }
  // A name in files is taken: an output goes to NAME-1, NAME-2, ... as the hosts do it.
  Sink* CreateOutput(drive::Output which, const char* path, Text& made, Text& reason) override {
    faults.Tick();
    Written& w = Of(which);
    w = Written{};
    w.host = this;
    w.which = which;
    w.path = path == nullptr ? "-" : path;
    w.sink.written = &w;
    if (int fault = faults.Take(DriveCall::kCreateOutput, LetterOf(which)); fault != 0) {
      faults.NoteFailure(DriveFailure{DriveCall::kCreateOutput, fault, LetterOf(which), w.path});
      reason = "cannot create ";
      reason.Append(w.path.c_str()).Append(": ").Append(std::strerror(fault));
      return nullptr;
    }
    for (int n = 1; files.count(w.path) != 0; ++n) w.path = std::string(path) + "-" + std::to_string(n);
    w.made = w.path != "-" && streams.count(w.path) == 0;
    if (w.made) files.insert(w.path);
    made = w.path.c_str();
    return &w.sink;
  }
  drive::Delivery CloseOutput(drive::Output which, Text& reason) override {
    faults.Tick();
    Written& w = Of(which);
    w.closed = true;
    if (int fault = faults.Take(DriveCall::kCloseOutput, LetterOf(which)); fault != 0) {
      faults.NoteFailure(DriveFailure{DriveCall::kCloseOutput, fault, LetterOf(which), w.path});
      if (w.error == 0) w.error = fault;
    }
    if (w.error == 0) {
      if (which == drive::Output::kDocument && w.made) saved[w.path] = w.sink.text;
      return drive::Delivery::kWhole;
    }
    reason = std::strerror(w.error);
    if (!w.made) return drive::Delivery::kBroken;
    files.erase(w.path);
    w.removed = true;
    return drive::Delivery::kRemoved;
  }
  void DiscardOutput(drive::Output which) override {
    faults.Tick();
    Written& w = Of(which);
    w.discarded = true;
    if (w.made) files.erase(w.path);
  }
  // The files of saved, by name.
  bool LoadFile(const char* path, const char*& bytes, uint32_t& length, Text& reason) override {
    faults.Tick();
    auto it = saved.find(path);
    int fault = faults.Take(DriveCall::kLoadFile, 0);
    if (fault != 0) faults.NoteFailure(DriveFailure{DriveCall::kLoadFile, fault, 0, path});
    if (it == saved.end() || (fault != 0 && fault != kShortLoad)) {
      reason = "cannot read ";
      reason.Append(path).Append(": ").Append(std::strerror(it == saved.end() ? ENOENT : fault));
      return false;
    }
    // The bytes are the host's until the next call: a copy of their own, freed then, so that a
    // sanitizer catches whatever keeps them longer.
    length = static_cast<uint32_t>(fault == kShortLoad ? it->second.size() / 2 : it->second.size());
    loaded = std::make_unique<char[]>(length + 1);
    std::memcpy(loaded.get(), it->second.data(), length);
    bytes = loaded.get();
    return true;
  }
  // The files of saved, written as a disk keeps them: what the image held at its last sync, and
  // a map only once renamed into place. writes_fail_after: the writes (image and map) that
  // succeed before every one fails, -1 for none; beside the faults of each kind.
  bool FileLength(const char* path, uint64_t& length, bool& absent, Text& reason) override {
    faults.Tick();
    auto it = saved.find(path);
    absent = it == saved.end();
    length = absent ? 0 : it->second.size();
    if (int fault = faults.Take(DriveCall::kFileLength, 0); fault != 0) {
      faults.NoteFailure(DriveFailure{DriveCall::kFileLength, fault, 0, path});
      return Fail(reason, "cannot read", path, fault);
    }
    return true;
  }
  bool OpenImage(const char* path, uint64_t length, Text& reason) override {
    faults.Tick();
    image_path = path;
    if (int fault = faults.Take(DriveCall::kOpenImage, 0); fault != 0) {
      faults.NoteFailure(DriveFailure{DriveCall::kOpenImage, fault, 0, path});
      return Fail(reason, "cannot write", path, fault);
    }
    std::string& image = saved[path];
    if (image.size() < length) image.resize(length, '\0');
    synced_image = image;
    return true;
  }
  bool WriteImage(uint64_t offset, const uint8_t* bytes, uint32_t length, Text& reason) override {
    faults.Tick();
    if (!Writes()) return Fail(reason);
    int fault = faults.Take(DriveCall::kWriteImage, 0);
    if (fault != 0) faults.NoteFailure(DriveFailure{DriveCall::kWriteImage, fault, 0, image_path});
    if (fault != 0 && fault != kShortWrite) return Fail(reason, "cannot write", image_path.c_str(), fault);
    if (fault == kShortWrite) length /= 2;
    std::string& image = saved[image_path];
    if (image.size() < offset + length) image.resize(offset + length, '\0');
    image.replace(offset, length, reinterpret_cast<const char*>(bytes), length);
    ++image_writes;
    if (fault == kShortWrite) return Fail(reason, "cannot write", image_path.c_str(), ENOSPC);
    return true;
  }
  bool SyncImage(Text& reason) override {
    faults.Tick();
    if (int fault = faults.Take(DriveCall::kSyncImage, 0); fault != 0) {
      faults.NoteFailure(DriveFailure{DriveCall::kSyncImage, fault, 0, image_path});
      return Fail(reason, "cannot write", image_path.c_str(), fault);
    }
    synced_image = saved[image_path];
    return true;
  }
  Sink* BeginMap(const char* path, Text& reason) override {
    faults.Tick();
    map_path = path;
    new_map.text.clear();
    if (!Writes()) {
      Fail(reason);
      return nullptr;
    }
    int fault = faults.Take(DriveCall::kBeginMap, 0);
    if (fault != 0) {
      faults.NoteFailure(DriveFailure{DriveCall::kBeginMap, fault, 0, path});
      Fail(reason, "cannot write a map beside", path, fault);
      return nullptr;
    }
    return &new_map;
  }
  bool FinishMap(Text& reason) override {
    faults.Tick();
    if (!Writes()) return Fail(reason);
    int fault = faults.Take(DriveCall::kFinishMap, 0);
    if (fault != 0) {
      faults.NoteFailure(DriveFailure{DriveCall::kFinishMap, fault, 0, map_path});
      return Fail(reason, "cannot write", map_path.c_str(), fault);
    }
    saved[map_path] = new_map.text;
    // What a kill -9 from now until the next map would leave (before the image is opened, the
    // image as it was).
    kills.push_back({new_map.text, synced_image, !image_path.empty()});
    return true;
  }
  bool Writes() { return writes_fail_after < 0 || writes++ < writes_fail_after; }
  static bool Fail(Text& reason) {
    reason = "cannot write: No space left on device";
    return false;
  }
  static bool Fail(Text& reason, const char* what, const char* path, int error) {
    reason = what;
    reason.Append(" ").Append(path).Append(": ").Append(std::strerror(error == kShortWrite ? ENOSPC : error));
    return false;
  }
  struct Kill {
    std::string Map;
    std::string Image;
    bool ImageOpen = true;
  };

  // Lends as the Linux host does, up to most_ranges, while its faults let it.
  class Ranges final : public drive::RangeRoom {
   public:
    void* Lend(uint32_t bytes) override {
      if (faults != nullptr) {
        faults->Tick();
        if (int fault = faults->Take(DriveCall::kLend, 0); fault != 0) {
          faults->NoteFailure(DriveFailure{DriveCall::kLend, fault, 0, ""});
          return nullptr;
        }
      }
      blocks.emplace_back((bytes + 7) / 8);
      return blocks.back().data();
    }
    uint32_t MostRanges() override { return most; }
    uint32_t most = 1u << 22;
    std::vector<std::vector<uint64_t>> blocks;
    DriveFaults* faults = nullptr;
  };
  drive::RangeRoom* MapRoom() override {
    ranges.faults = &faults;
    return lends ? &ranges : nullptr;
  }
  Text SystemName() override { return "Test 1.0"; }
  void Exit(uint8_t code) override { exit_code = code; }

  // The document the test made goes to a file in $KORVO_TEST_DOCUMENTS, when that is set, so
  // that every one of them is held to the document's schema (testing/shared/drive_schema_test.py);
  // the picture to $KORVO_TEST_PICTURES, for a browser to draw (testing/browser/).
  ~FakeDriveHost() {
    if (keeps) {
      Keep("KORVO_TEST_DOCUMENTS", document.sink.text, ".json");
      Keep("KORVO_TEST_PICTURES", picture.sink.text, ".svg");
    }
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
  DriveFaults faults;
  bool lends = true;  // false: the maps keep to their own tables, as on DOS
  Ranges ranges;
  bool rewrites = true;
  bool listed = false;
  bool unlisted = false;
  bool keeps = true;  // false: a sweep's thousands of documents are not kept
  uint8_t interrupt_code = 0;
  size_t interrupt_after = 0;
  std::string interrupt_what = "Ctrl-C";
  int interruption_asked = 0;
  std::set<std::string> files;    // names already taken
  std::set<std::string> streams;  // those of them that are streams, written as they are
  std::vector<Drive> drives;
  std::vector<std::string> opened;
  std::string said;
  StringSink report;
  struct Written;
  // An output's bytes, until a write of it fails.
  class OutputSink final : public Sink {
   public:
    void Put(const char* bytes, uint32_t count) override;
    std::string text;
    Written* written = nullptr;
  };
  // What became of an output.
  struct Written {
    OutputSink sink;
    std::string path;
    FakeDriveHost* host = nullptr;
    drive::Output which = drive::Output::kDocument;
    bool made = false;  // its file is one this run made
    int error = 0;      // the first write that failed
    bool closed = false;
    bool discarded = false;
    bool removed = false;
  };
  Written document;
  Written picture;
  Written& Of(drive::Output which) { return which == drive::Output::kDocument ? document : picture; }
  std::map<std::string, std::string> saved;
  std::unique_ptr<char[]> loaded;
  std::string image_path;
  std::string synced_image;
  std::string map_path;
  StringSink new_map;
  int writes_fail_after = -1;
  int writes = 0;
  int image_writes = 0;
  std::vector<Kill> kills;
  int exit_code = -1;
};

inline void FakeDriveHost::OutputSink::Put(const char* bytes, uint32_t count) {
  DriveFaults& f = written->host->faults;
  f.Tick();
  if (written->error != 0) return;  // the file ends where its first failed write left it
  uint8_t letter = LetterOf(written->which);
  int fault = f.Take(DriveCall::kWriteOutput, letter);
  if (fault == 0) {
    text.append(bytes, count);
    return;
  }
  f.NoteFailure(DriveFailure{DriveCall::kWriteOutput, fault, letter, written->path});
  if (fault == kShortWrite) text.append(bytes, count / 2);
  written->error = fault == kShortWrite ? ENOSPC : fault;
}

}  // namespace korvo::fakes
