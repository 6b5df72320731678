#include "drive/saved_runs/kept_run.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "drive/program.h"
#include "drive/saved_runs/map_file.h"
#include "programs/korvo-drive/conventions.h"
#include "testing/fakes/fake_drive_host.h"

namespace korvo::drive {
namespace {

using fakes::FakeDrive;
using fakes::FakeDriveHost;

constexpr uint32_t kSectors = 10000;

// A disc of kSectors with a run of 300 bad sectors and a few alone.
std::set<uint32_t> Damage() {
  std::set<uint32_t> bad = {777, 5001, 5003, 9999};
  for (uint32_t s = 6000; s < 6300; ++s) bad.insert(s);
  return bad;
}

// What the image of the disc holds when every sector but the bad ones is read.
std::string DiscImage(uint32_t sectors, const std::set<uint32_t>& bad) {
  std::string image(size_t{sectors} * kSectorBytes, '\0');
  for (uint32_t s = 0; s < sectors; ++s) {
    if (bad.count(s) != 0) continue;
    for (uint32_t j = 0; j < kSectorBytes; ++j) image[size_t{s} * kSectorBytes + j] = static_cast<char>(FakeDrive::ByteOf(s, j));
  }
  return image;
}

struct Kept {
  DiscMap Map;
  MapHead Head;
};

Kept ReadKept(FakeDriveHost& host, const std::string& map_text) {
  host.ranges.blocks.clear();
  Kept k;
  k.Map.GrowInto(&host.ranges);
  Text why;
  EXPECT_EQ(ReadMap(map_text.data(), static_cast<uint32_t>(map_text.size()), k.Map, k.Head, why), MapReading::kRead)
      << why.CStr() << "\n" << map_text.substr(0, 400);
  return k;
}

// Every sector a map says is read holds the disc's bytes in the image: what a kill -9 at that
// moment would leave agrees.
void ExpectAgree(FakeDriveHost& host, const std::string& map_text, const std::string& image, const char* when) {
  SCOPED_TRACE(when);
  Kept k = ReadKept(host, map_text);
  ASSERT_EQ(k.Head.Bytes, uint64_t{kSectors} * kSectorBytes);
  ASSERT_GE(image.size(), k.Head.Bytes);
  for (uint32_t s = 0; s < kSectors; ++s) {
    if (k.Map.StateOf(s) != SectorState::kRead) continue;
    for (uint32_t j = 0; j < kSectorBytes; j += 509) {
      ASSERT_EQ(static_cast<uint8_t>(image[size_t{s} * kSectorBytes + j]), FakeDrive::ByteOf(s, j)) << "sector " << s;
    }
  }
}

class KeptRunTest : public ::testing::Test {
 protected:
  // A host with one drive holding the damaged disc, and files to start from.
  FakeDriveHost& Host(const std::set<uint32_t>& bad = Damage()) {
    hosts.emplace_back(new FakeDriveHost);
    FakeDriveHost& h = *hosts.back();
    h.AddDrive("/dev/sr0", kSectors).Port.bad = bad;
    h.drives.back().Id.Label = "DISC";
    return h;
  }
  int Run(FakeDriveHost& h, std::vector<const char*> words) {
    KeptRun kept(h, "korvo-drive");
    for (DriveEntry& e : entries) e = DriveEntry();
    return RunDriveProgram(h, kUnixConventions, words.data(), static_cast<int>(words.size()), entries, kRoom, &kept);
  }

  static constexpr uint8_t kRoom = 2;
  std::vector<std::unique_ptr<FakeDriveHost>> hosts;
  DriveEntry entries[kRoom];
};

const std::vector<const char*> kImageRun = {"--image", "disc.iso", "--time-limit", "600", "/dev/sr0"};

// A scan with an image: every bad sector unreadable in the map and zero in the image, every
// other one read and its bytes there; each map saved on the way agrees with the image as it
// stood on the disk then.
TEST_F(KeptRunTest, AScanKeepsAnImageAndAMapThatAgreeAtEveryMoment) {
  FakeDriveHost& h = Host();
  EXPECT_EQ(Run(h, kImageRun), exit_code::kUnreadable) << h.said;
  ASSERT_EQ(h.saved.count("disc.iso.map"), 1u);
  EXPECT_EQ(h.saved["disc.iso"], DiscImage(kSectors, Damage()));
  Kept k = ReadKept(h, h.saved["disc.iso.map"]);
  std::set<uint32_t> unreadable;
  SectorRange r;
  for (uint32_t i = 0; k.Map.Range(i, r); ++i) {
    ASSERT_EQ(r.State, SectorState::kUnreadable) << r.First;
    for (uint32_t s = r.First; s <= r.Last(); ++s) unreadable.insert(s);
  }
  EXPECT_EQ(unreadable, Damage());
  EXPECT_EQ(k.Head.Status, '+');
  EXPECT_STREQ(k.Head.Disc.CStr(), "10000 sectors, label \"DISC\"");
  ASSERT_GE(h.kills.size(), 3u) << "saved as it went, not only at the end";
  for (const FakeDriveHost::Kill& kill : h.kills) ExpectAgree(h, kill.Map, kill.Image, "a kill");
}

// A run stopped at any moment (a kill -9 leaves what the disk held; an interrupt ends the run
// and saves), then the same command: it reads only what the map left, and ends with the map
// and the image of an unbroken run.
TEST_F(KeptRunTest, ARunCutShortIsFinishedByTheNextOne) {
  FakeDriveHost& whole = Host();
  EXPECT_EQ(Run(whole, kImageRun), exit_code::kUnreadable);
  for (double at : {0.0, 0.3, 0.6, 0.95}) {
    for (bool killed : {true, false}) {
      SCOPED_TRACE(std::string(killed ? "killed" : "interrupted") + " at " + std::to_string(at));
      FakeDriveHost& next = Host();
      if (killed) {
        // What the disk held at that moment of the unbroken run.
        const FakeDriveHost::Kill& kill = whole.kills[static_cast<size_t>(at * (whole.kills.size() - 1))];
        next.saved["disc.iso.map"] = kill.Map;
        next.saved["disc.iso"] = kill.Image;
      } else {
        FakeDriveHost& first = Host();
        first.interrupt_code = 255;
        first.interrupt_after = 1 + static_cast<size_t>(at * whole.drives[0].Port.reads.size());
        EXPECT_EQ(Run(first, kImageRun), 255);
        next.saved = first.saved;
      }
      Kept before = ReadKept(next, next.saved["disc.iso.map"]);
      EXPECT_EQ(Run(next, kImageRun), exit_code::kUnreadable) << next.said;
      EXPECT_EQ(next.saved["disc.iso.map"], whole.saved["disc.iso.map"]);
      EXPECT_TRUE(next.saved["disc.iso"] == whole.saved["disc.iso"]);
      // The reads of whole requests (the burst's aside) are of what the map left only.
      const FakeDrive& d = next.drives[0].Port;
      uint32_t burst = entries[0].Figures.Burst.Start;
      for (const auto& [lba, count] : d.reads) {
        if (count == 1 || lba == burst) continue;
        for (uint32_t s = lba; s < lba + count; ++s) {
          ASSERT_NE(before.Map.StateOf(s), SectorState::kRead) << "read again: " << s;
        }
      }
      uint32_t left = 0;
      for (uint8_t s = 1; s < kSectorStates; ++s) left += before.Map.Total(static_cast<SectorState>(s));
      EXPECT_EQ(entries[0].Figures.ReadBefore, kSectors - left);
      EXPECT_EQ(entries[0].Figures.SectorsRead, kSectors - Damage().size());
    }
  }
}

// A map GNU ddrescue wrote half done: only the other half is read, the image finished.
TEST_F(KeptRunTest, AMapDdrescueWroteIsGoneOnFrom) {
  FakeDriveHost& h = Host({});
  h.saved["half.map"] =
      "# Mapfile. Created by GNU ddrescue version 1.27\n"
      "# Command line: ddrescue -b2048 -d /dev/sr0 half.iso half.map\n"
      "# current_pos  current_status  current_pass\n"
      "0x009C4000     ?               1\n"
      "#      pos        size  status\n"
      "0x00000000  0x009C4000  +\n"
      "0x009C4000  0x009C4000  ?\n";
  h.saved["half.iso"] = DiscImage(kSectors / 2, {});
  EXPECT_EQ(Run(h, {"--map", "half.map", "--image", "half.iso", "/dev/sr0"}), exit_code::kTested) << h.said;
  EXPECT_TRUE(h.saved["half.iso"] == DiscImage(kSectors, {}));
  uint64_t whole_requests = 0;
  for (const auto& [lba, count] : h.drives[0].Port.reads) {
    if (count > 1 && lba != entries[0].Figures.Burst.Start) whole_requests += count;
  }
  EXPECT_EQ(whole_requests, kSectors / 2);
  EXPECT_EQ(entries[0].Figures.ReadBefore, kSectors / 2);
  EXPECT_EQ(entries[0].Figures.SectorsRead, kSectors);
}

// What cannot be used is refused with exit code 8 and one line on why, before the drive is
// read, and every file stays byte for byte as it was; a write that fails mid-run ends the test
// with a map that still agrees with the image.
TEST_F(KeptRunTest, WhatCannotBeUsedIsRefusedAndLeftAsItWas) {
  FakeDriveHost& made = Host();
  Run(made, kImageRun);
  const std::string own_map = made.saved["disc.iso.map"];
  std::string other_label = own_map;
  other_label.replace(other_label.find("\"DISC\""), 6, "\"OTHER\"");
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
    std::vector<const char*> words;
    const char* said;
  } cases[] = {
      {"a map of another size", {{"m.map", "0x0 + 1\n0x0 0x32000 +\n"}}, {"--map", "m.map", "/dev/sr0"},
       "korvo-drive: m.map: a map of another disc: 100 sectors, this disc has 10000\n"},
      {"a map naming another disc", {{"disc.iso.map", other_label}, {"disc.iso", made.saved["disc.iso"]}},
       {"--image", "disc.iso", "/dev/sr0"},
       "korvo-drive: disc.iso.map: a map of another disc: 10000 sectors, label \"OTHER\"\n"},
      {"no map", {{"m.map", "{\"program\": \"korvo-drive\"}\n"}}, {"--map", "m.map", "/dev/sr0"},
       "korvo-drive: m.map: not a map in GNU ddrescue's format (line 1: no current position)\n"},
      {"an image without its map", {{"disc.iso", "something\n"}}, {"--image", "disc.iso", "/dev/sr0"},
       "korvo-drive: disc.iso: there already, and no map says what it holds (name its map with --map)\n"},
      {"a map whose image is not there", {{"m.map", own_map}}, {"--map", "m.map", "--image", "new.iso", "/dev/sr0"},
       "korvo-drive: new.iso: does not hold what m.map says is read: start a new map\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDriveHost& h = Host();
    h.saved = c.files;
    EXPECT_EQ(Run(h, c.words), exit_code::kKept);
    EXPECT_EQ(h.said, c.said);
    EXPECT_EQ(h.saved, c.files) << "every file as it was";
    EXPECT_TRUE(h.drives[0].Port.reads.empty());
  }

  for (int writes : {0, 5, 40}) {
    SCOPED_TRACE("writes fail after " + std::to_string(writes));
    FakeDriveHost& h = Host();
    h.writes_fail_after = writes;
    EXPECT_EQ(Run(h, kImageRun), exit_code::kKept);
    EXPECT_EQ(h.said, "korvo-drive: cannot write: No space left on device\n");
    if (!h.kills.empty()) ExpectAgree(h, h.saved["disc.iso.map"], h.synced_image, "after the failure");
  }

  FakeDriveHost& two = Host();
  two.AddDrive("/dev/sr1", kSectors);
  EXPECT_EQ(Run(two, {"--map", "m.map"}), exit_code::kUsage);
  EXPECT_EQ(two.said,
            "korvo-drive: --map and --image keep one disc: name its DEVICE (this machine has several optical "
            "drives)\nUsage: korvo-drive [OPTION]... [DEVICE]...\nTry 'korvo-drive --help'.\n");
  EXPECT_TRUE(two.saved.empty());
}

}  // namespace
}  // namespace korvo::drive
