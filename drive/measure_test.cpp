/*
 * Runs TestDrive over a fake drive whose timing follows a fixed formula, so speeds, access times
 * and read counts can be worked out beforehand. The fixture holds one plan, for a DVD of 1000000
 * sectors, and the results are looked for in three places: the figures, the rows of the simulated
 * screen and the fake drive's list of reads. The cases are a sound disc, a disc with bad sectors,
 * and a disc or drive that goes away.
 */
#include "drive/measure.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "drive/seek_plan.h"
#include "platform/sim/sim_pc.h"
#include "testing/fakes/fake_drive_host.h"

namespace korvo::drive {
namespace {

using fakes::FakeDrive;

class MeasureTest : public ::testing::Test {
 protected:
  // BufferKib stays at 0, an unknown buffer, which gives each zone an untimed lead of 2 MiB.
  MeasureTest() {
    plan.Device = "/dev/sr0";
    plan.Capacity = 1000000;
    plan.ZoneSectors = 4096;
    plan.Family = MediumFamily::kDvd;
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (const auto& row : pc.Screen.History()) rows.push_back(sim::ScreenModel::RowText(row));
    return rows;
  }
  // Looks for text inside a row, so the start of a line is enough; a text that runs on into the
  // next row is not found.
  bool Shown(const std::string& text) {
    for (const std::string& row : Rows()) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Must stay declared before run, which is constructed over it: members are initialized in the
  // order of their declaration.
  sim::SimPc pc;
  StatusConsole run{pc};
  FakeDrive drive;
  TestPlan plan;
  DriveFigures figures;
};

TEST_F(MeasureTest, TimesEachZoneAfterAnUntimedLeadAndInfersTheRotation) {
  TestDrive(run, drive, plan, figures);
  ASSERT_EQ(figures.End, Ending::kComplete);
  ASSERT_EQ(figures.ZoneCount, kZoneCount);
  ZonePlan zones = PlaceZones(plan.Capacity, plan.ZoneSectors);
  const uint32_t lead = 1024;  // 2 MiB: the drive names no larger buffer
  for (uint8_t i = 0; i < kZoneCount; ++i) {
    const ZoneFigure& z = figures.Zones[i];
    EXPECT_TRUE(z.Measured);
    EXPECT_EQ(z.Start, zones.Zones[i].Start + lead);
    EXPECT_EQ(z.Sectors, 4096u - lead);
    // No move inside a zone: only the transfer is timed.
    uint64_t expected = 0;
    // The fake charges a whole request at the rate of its first sector, so the sum steps by
    // requests and uses the rate at each one's start.
    for (uint32_t lba = z.Start; lba < z.Start + z.Sectors; lba += kRequestSectors) {
      expected += kRequestSectors * FakeDrive::SectorMicroseconds(lba);
    }
    EXPECT_EQ(z.Microseconds, expected) << int(i);
  }
  EXPECT_EQ(figures.Zones[0].KilobytesPerSecond(), 102400u);  // 2048 bytes in 20 us
  EXPECT_EQ(figures.InferredRotation(), Rotation::kCav);
  EXPECT_TRUE(figures.FirstAccessDone);
  EXPECT_EQ(figures.UnreadableCount, 0u);
  EXPECT_TRUE(Shown("/dev/sr0: speed across the disc 100%"));
  // The x figures rest on the plan's DVD family, where 1x is 1385 kB/s: 102400 / 1385 is 73.9 and
  // 186182 / 1385 is 134.4.
  EXPECT_TRUE(Shown("/dev/sr0: 16 zones, 102400 to 186182 kB/s (73.9x to 134.4x), CAV"));
}

TEST_F(MeasureTest, AccessTimesAreSingleSectorReadsFarApart) {
  TestDrive(run, drive, plan, figures);
  EXPECT_EQ(figures.Random.Count, kRandomSeeks);
  EXPECT_EQ(figures.ThirdStroke.Count, kStrokeSeeks);
  EXPECT_EQ(figures.FullStroke.Count, kStrokeSeeks);
  // The model's move costs 1 ms plus a hundredth of a microsecond per sector crossed.
  EXPECT_GT(figures.FullStroke.AverageMicroseconds(), figures.ThirdStroke.AverageMicroseconds());
  EXPECT_GE(figures.FullStroke.WorstMicroseconds, figures.FullStroke.AverageMicroseconds());
  // A third of the disc is 333333 sectors, so 1000 us for the move, 3333 for the distance and
  // about 20 to read the sector: 4353 us, give or take 30.
  EXPECT_NEAR(static_cast<double>(figures.ThirdStroke.AverageMicroseconds()), 1000 + 333333 / 100 + 20, 30);
  size_t single = 0;
  for (const auto& r : drive.reads) single += r.second == 1;
  EXPECT_EQ(single, 1u + 3 + kRandomSeeks + 2 * kStrokeSeeks);  // first access and three leads
  EXPECT_TRUE(Shown("/dev/sr0: random "));
}

TEST_F(MeasureTest, UnreadableSectorsAreRetriedOnceThenListedAndKeptOutOfTheCurve) {
  // Both bad sectors lie in the first zone's untimed lead, yet they still take that zone out of
  // the speed curve. The flaky sector must not be listed.
  drive.bad = {100, 101};
  drive.flaky = {200};
  TestDrive(run, drive, plan, figures);
  EXPECT_EQ(figures.End, Ending::kComplete);
  ASSERT_EQ(figures.UnreadableCount, 2u);
  EXPECT_EQ(figures.UnreadableSectors[0], 100u);
  EXPECT_EQ(figures.UnreadableSectors[1], 101u);
  EXPECT_EQ(figures.Zones[0].Unreadable, 2u);
  uint32_t speeds[kZoneCount];
  figures.ZoneSpeeds(speeds);
  EXPECT_EQ(speeds[0], 0u);
  EXPECT_NE(speeds[1], 0u);
  int tries_of_100 = 0;
  // Counts reads of sector 100 alone; a longer request that covers it is not one of the two tries.
  for (const auto& r : drive.reads) tries_of_100 += r.first == 100 && r.second == 1;
  EXPECT_EQ(tries_of_100, 2);
  EXPECT_TRUE(Shown("/dev/sr0: 2 unreadable sectors"));
}

TEST_F(MeasureTest, ADiscOrDriveGoneEndsTheTestAtOnceWithAClearLine) {
  struct Case {
    ReadResult gone;
    int after;
    Ending end;
    const char* line;
  } cases[] = {
      {ReadResult::kMediumGone, 200, Ending::kMediumGone, "/dev/sr0: disc ejected or drive not ready: test ended"},
      {ReadResult::kDriveGone, 200, Ending::kDriveGone, "/dev/sr0: the drive went away: test ended"},
      {ReadResult::kMediumGone, 0, Ending::kMediumGone, "/dev/sr0: disc ejected or drive not ready: test ended"},
      {ReadResult::kMediumGone, 2100, Ending::kMediumGone, "/dev/sr0: disc ejected or drive not ready: test ended"},
  };
  for (const Case& c : cases) {
    sim::SimPc fresh_pc;
    StatusConsole fresh_run{fresh_pc};
    FakeDrive d;
    d.gone_after = c.after;
    d.gone_as = c.gone;
    DriveFigures f;
    TestDrive(fresh_run, d, plan, f);
    EXPECT_EQ(f.End, c.end) << c.after;
    // The read that fails is recorded too, hence the one added; a retry or the start of a later
    // phase would make the list longer.
    EXPECT_EQ(d.reads.size(), static_cast<size_t>(c.after) + 1) << "no read after the first that failed";
    EXPECT_EQ(f.UnreadableCount, 0u);
    bool shown = false;
    for (const auto& row : fresh_pc.Screen.History()) {
      shown |= sim::ScreenModel::RowText(row).find(c.line) != std::string::npos;
    }
    EXPECT_TRUE(shown) << c.line;
  }
}

}  // namespace
}  // namespace korvo::drive
