#include "drive/reading/surface.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/fakes/fake_drive_host.h"

namespace korvo::drive {
namespace {

class Never final : public StopRequest {
 public:
  bool Requested() override { return false; }
};

class Quiet final : public ReadWatcher {
 public:
  void Took(uint32_t, uint32_t, uint64_t, bool) override {}
  void Progress(uint64_t) override {}
};

// What trimming left is scraped the shortest regions first, each round front to back, every
// sector of it tried (twice, as a sector read alone is): a bad one ends unreadable, a good one
// read, and none is left.
TEST(SurfaceTest, ScrapesTheShortestRegionsFirst) {
  fakes::FakeDrive drive;
  DiscMap map;
  struct Span {
    uint32_t First;
    uint32_t Count;
  } spans[] = {{100, 5}, {200, 1}, {300, 3}, {400, 2}, {600, 2}};
  for (const Span& s : spans) {
    map.Set(s.First, s.Count, SectorState::kTrimmed);
    for (uint32_t i = 0; i < s.Count; ++i) drive.bad.insert(s.First + i);
  }
  drive.bad.erase(301);
  Never never;
  Quiet quiet;
  TimeBudget budget(drive, never, 1000);
  SurfaceReader reader(drive, map, budget);
  EXPECT_EQ(reader.Repair(0, 1000, quiet), Halt::kNone);
  EXPECT_TRUE(drive.reads.empty()) << "nothing untried or failed: the repair leaves the trimmed to the scrape";
  EXPECT_EQ(reader.Scrape(0, 1000, quiet), Halt::kNone);
  std::vector<uint32_t> order;
  for (const auto& [lba, count] : drive.reads) {
    EXPECT_EQ(count, 1u);
    if (order.empty() || order.back() != lba) order.push_back(lba);
  }
  EXPECT_EQ(order, (std::vector<uint32_t>{200, 400, 401, 600, 601, 300, 301, 302, 100, 101, 102, 103, 104}));
  EXPECT_EQ(map.Total(SectorState::kUnreadable), 12u);
  EXPECT_EQ(map.StateOf(301), SectorState::kRead);
  EXPECT_EQ(reader.Pending(0, 1000), 0u);
}

}  // namespace
}  // namespace korvo::drive
