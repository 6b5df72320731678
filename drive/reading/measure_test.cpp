#include "drive/reading/measure.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "drive/reading/seek_plan.h"
#include "platform/sim/sim_pc.h"
#include "testing/fakes/fake_drive_host.h"

namespace korvo::drive {
namespace {

using fakes::FakeDrive;

// Every range of the kind that the figures hold, in order.
std::vector<SectorRange> RangesOf(const DriveFigures& f, RangeKind kind) {
  std::vector<SectorRange> out;
  SectorRange r;
  for (uint32_t at = 0; f.NextRange(kind, at, r);) out.push_back(r);
  return out;
}

// Asks to end the run once the drive has taken `after` reads (never while after is -1).
class StopAfter final : public StopRequest {
 public:
  explicit StopAfter(const FakeDrive& drive) : drive_(drive) {}
  bool Requested() override { return after >= 0 && drive_.reads.size() >= static_cast<size_t>(after); }
  int after = -1;

 private:
  const FakeDrive& drive_;
};

class MeasureTest : public ::testing::Test {
 protected:
  MeasureTest() {
    plan.Device = "/dev/sr0";
    plan.Capacity = 1000000;
    plan.ZoneSectors = 4096;
    plan.Family = MediumFamily::kDvd;
  }
  void Run() {
    drive.read_ok.assign(plan.Capacity, false);
    TestDrive(run, drive, plan, stop, figures);
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (const auto& row : pc.Screen.History()) rows.push_back(sim::ScreenModel::RowText(row));
    return rows;
  }
  bool Shown(const std::string& text) {
    for (const std::string& row : Rows()) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Whether sector lba lies in one of the listed ranges.
  static bool Listed(const DriveFigures& f, RangeKind kind, uint32_t lba) {
    for (const SectorRange& r : RangesOf(f, kind)) {
      if (lba >= r.First && lba <= r.Last()) return true;
    }
    return false;
  }
  // Every sector the test set out to read is read (and was read whole by the drive),
  // unreadable (and truly bad, found failing alone), or not read; the counts add up.
  void ExpectHonest(const std::set<uint32_t>& bad) {
    for (const SectorRange& r : RangesOf(figures, RangeKind::kUnreadable)) {
      for (uint32_t s = r.First; s <= r.Last(); ++s) EXPECT_EQ(bad.count(s), 1u) << s << " is readable";
    }
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    if (plan.Scan) {
      spans.emplace_back(0, plan.Capacity);
    } else {
      for (uint8_t i = 0; i < figures.ZoneCount; ++i) {
        ZonePlan zones = PlaceZones(plan.Capacity, plan.ZoneSectors, plan.BufferKib);
        spans.emplace_back(zones.Zones[i].Start, zones.Zones[i].Start + zones.Zones[i].Sectors);
      }
    }
    uint32_t read = 0;
    for (const auto& span : spans) {
      for (uint32_t s = span.first; s < span.second; ++s) {
        if (Listed(figures, RangeKind::kUnreadable, s) || Listed(figures, RangeKind::kNotRead, s)) continue;
        ++read;
        if (!drive.read_ok[s]) {
          ADD_FAILURE() << "sector " << s << " is counted read but never was";
          return;
        }
      }
    }
    EXPECT_EQ(figures.SectorsRead, read);
  }

  sim::SimPc pc;
  StatusConsole run{pc};
  FakeDrive drive;
  StopAfter stop{drive};
  TestPlan plan;
  DriveFigures figures;
};

TEST_F(MeasureTest, TimesEachZoneAfterAnUntimedLeadAndInfersTheRotation) {
  Run();
  ASSERT_EQ(figures.Halted, Halt::kNone);
  ASSERT_EQ(figures.ZoneCount, kZoneCount);
  ZonePlan zones = PlaceZones(plan.Capacity, plan.ZoneSectors, plan.BufferKib);
  const uint32_t lead = 1024;  // 2 MiB: the drive names no larger buffer
  for (uint8_t i = 0; i < kZoneCount; ++i) {
    const ZoneFigure& z = figures.Zones[i];
    EXPECT_EQ(z.State, Timing::kTimed);
    EXPECT_EQ(z.Start, zones.Zones[i].Start + lead);
    EXPECT_EQ(z.Sectors, 4096u - lead);
    // No move inside a zone: only the transfer is timed.
    uint64_t expected = 0;
    for (uint32_t lba = z.Start; lba < z.Start + z.Sectors; lba += kRequestSectors) {
      expected += kRequestSectors * FakeDrive::SectorMicroseconds(lba);
    }
    EXPECT_EQ(z.Microseconds, expected) << int(i);
  }
  EXPECT_EQ(figures.Zones[0].KilobytesPerSecond(), 102400u);  // 2048 bytes in 20 us
  EXPECT_EQ(figures.InferredRotation(), Rotation::kCav);
  EXPECT_TRUE(figures.FirstAccessDone);
  EXPECT_EQ(figures.PlannedSectors, 16u * 4096);
  EXPECT_EQ(figures.SectorsRead, 16u * 4096);
  EXPECT_EQ(figures.Sectors(RangeKind::kUnreadable) + figures.Sectors(RangeKind::kNotRead), 0u);
  EXPECT_EQ(figures.TimeLimitSeconds, 60u) << "three times a reading of a second and a half is less than a minute";
  EXPECT_TRUE(Shown("/dev/sr0: speed across the disc 100%"));
  EXPECT_TRUE(Shown("/dev/sr0: 16 zones, 102400 to 186182 kB/s (73.9x to 134.4x), CAV"));
}

TEST_F(MeasureTest, AccessTimesAreSingleSectorReadsFarApart) {
  Run();
  EXPECT_EQ(figures.Access, AccessState::kMeasured);
  EXPECT_EQ(figures.Random.Count, kRandomSeeks);
  EXPECT_EQ(figures.ThirdStroke.Count, kStrokeSeeks);
  EXPECT_EQ(figures.FullStroke.Count, kStrokeSeeks);
  // The model's move costs 1 ms plus a hundredth of a microsecond per sector crossed.
  EXPECT_GT(figures.FullStroke.AverageMicroseconds(), figures.ThirdStroke.AverageMicroseconds());
  EXPECT_GE(figures.FullStroke.WorstMicroseconds, figures.FullStroke.AverageMicroseconds());
  EXPECT_NEAR(static_cast<double>(figures.ThirdStroke.AverageMicroseconds()), 1000 + 333333 / 100 + 20, 30);
  size_t single = 0;
  for (const auto& r : drive.reads) single += r.second == 1;
  EXPECT_EQ(single, 1u + 3 + kRandomSeeks + 2 * kStrokeSeeks);  // first access and three leads
  EXPECT_TRUE(Shown("/dev/sr0: random "));
}

// The burst reads one request again and again: from a drive's buffer it is its interface's
// speed, far above the disc's; from a drive without one it is the disc's. The processor's
// share of the reading pass is known only where the system counts it.
TEST_F(MeasureTest, TheBurstRateIsTheSameRequestAgainAndTheProcessorsShareIsAPercent) {
  struct Case {
    const char* what;
    bool buffer;
    bool counts_processor;
    uint32_t least_kbps, most_kbps;
  } cases[] = {
      {"from the buffer", true, true, 1000000, 1100000},   // 2 us a sector
      {"no buffer", false, true, 100000, 103000},          // 20 us a sector, at the disc's start
      {"no processor time", true, false, 1000000, 1100000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimPc fresh_pc;
    StatusConsole fresh{fresh_pc};
    FakeDrive d;
    d.buffer_hits = c.buffer;
    d.counts_processor = c.counts_processor;
    StopAfter never(d);
    DriveFigures f;
    TestDrive(fresh, d, plan, never, f);
    ASSERT_EQ(f.Burst.State, BurstState::kMeasured);
    EXPECT_EQ(f.Burst.Sectors, kRequestSectors);
    EXPECT_GE(f.Burst.Reads, 8u);
    EXPECT_LE(f.Burst.Reads, 64u);
    EXPECT_GE(f.Burst.KilobytesPerSecond(), c.least_kbps);
    EXPECT_LE(f.Burst.KilobytesPerSecond(), c.most_kbps);
    size_t last = d.reads.size();
    for (size_t i = last - f.Burst.Reads - 1; i < last; ++i) EXPECT_EQ(d.reads[i], std::make_pair(0u, uint16_t{32}));
    EXPECT_EQ(f.Burst.Start, 0u);
    EXPECT_EQ(f.ProcessorKnown, c.counts_processor);
    if (c.counts_processor) {
      EXPECT_GT(f.ProcessorPermille(), 0u);
      EXPECT_LE(f.ProcessorPermille(), 1000u);
    } else {
      EXPECT_EQ(f.ProcessorPermille(), 0u);
    }
  }
}

// Wherever a bad sector lies, and whichever phases meet it, it is listed and counted once;
// one in a zone's untimed lead leaves the zone's speed alone, one in its timed span takes it.
TEST_F(MeasureTest, EachUnreadableSectorCountsOnceAndOnlyItsOwnSpanLosesItsSpeed) {
  struct Case {
    const char* what;
    std::set<uint32_t> bad;
    uint8_t zone;   // the zone it lies in
    Timing timing;  // that zone's figure
    int failed;     // failed reads in all: what a bad sector costs
  } cases[] = {
      // The first access's sector, read again by zone 1's lead.
      {"sector 0", {0}, 0, Timing::kTimed, 2 + 1},
      {"in the lead", {16}, 0, Timing::kTimed, 1 + 2},
      {"two in the lead", {100, 101}, 0, Timing::kTimed, 1 + 2 + 2},
      {"in the timed span", {2000}, 0, Timing::kFailedReads, 1 + 2},
      // Read by the last zone and by the full stroke's first move.
      {"the last three", {999997, 999998, 999999}, 15, Timing::kFailedReads, 1 + 2 + 2 + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimPc fresh_pc;
    StatusConsole fresh{fresh_pc};
    FakeDrive d;
    d.bad = c.bad;
    d.read_ok.assign(plan.Capacity, false);
    StopAfter never(d);
    DriveFigures f;
    TestDrive(fresh, d, plan, never, f);
    EXPECT_EQ(f.Halted, Halt::kNone);
    EXPECT_EQ(f.Sectors(RangeKind::kUnreadable), c.bad.size());
    std::vector<SectorRange> unreadable = RangesOf(f, RangeKind::kUnreadable);
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_EQ(unreadable[0].First, *c.bad.begin());
    EXPECT_EQ(unreadable[0].Last(), *c.bad.rbegin());
    EXPECT_EQ(f.Sectors(RangeKind::kNotRead), 0u);
    EXPECT_EQ(f.Zones[c.zone].State, c.timing);
    EXPECT_EQ(f.Zones[c.zone].Unreadable, c.timing == Timing::kTimed ? 0u : c.bad.size());
    for (uint8_t i = 0; i < f.ZoneCount; ++i) {
      if (i != c.zone) {
        EXPECT_EQ(f.Zones[i].State, Timing::kTimed) << int(i);
      }
    }
    EXPECT_EQ(d.failed_reads, c.failed);
    EXPECT_EQ(f.SectorsRead, f.PlannedSectors - c.bad.size());
  }
}

// 1,000 bad sectors in a row: the sweep and the trim find their ends in a few dozen failed
// reads, then the scrape tries every sector inside, twice each, while the limit allows: with
// time to spare all 1,000 are unreadable and none is left not read; with too little the
// limit ends it, and what it left is trimmed, not read, and never read.
TEST_F(MeasureTest, ALongBadRunIsReadToItsLastSectorWithinTheLimit) {
  std::set<uint32_t> run_of_1000;
  for (uint32_t s = 68000; s < 69000; ++s) run_of_1000.insert(s);  // in zone 2's timed span
  struct Case {
    bool scan;
    uint32_t limit;
    Halt halted;
  } cases[] = {{false, 200, Halt::kNone}, {true, 200, Halt::kNone}, {true, 60, Halt::kTimeLimit}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scan ? "scan" : "zones") + ", limit " + std::to_string(c.limit));
    plan.Scan = c.scan;
    plan.TimeLimitSeconds = c.limit;
    sim::SimPc clean_pc;
    StatusConsole clean_screen{clean_pc};
    FakeDrive clean;
    StopAfter never(clean);
    DriveFigures clean_figures;
    TestDrive(clean_screen, clean, plan, never, clean_figures);

    drive = FakeDrive();
    drive.bad = run_of_1000;
    figures = DriveFigures();
    Run();
    EXPECT_EQ(figures.Halted, c.halted);
    ExpectHonest(run_of_1000);
    uint32_t unreadable = figures.Sectors(RangeKind::kUnreadable);
    EXPECT_EQ(unreadable + figures.Sectors(RangeKind::kNotRead), 1000u);
    EXPECT_EQ(figures.SectorsRead, figures.PlannedSectors - 1000);
    if (c.halted == Halt::kNone) {
      std::vector<SectorRange> ranges = RangesOf(figures, RangeKind::kUnreadable);
      ASSERT_EQ(ranges.size(), 1u);
      EXPECT_EQ(ranges[0].First, 68000u);
      EXPECT_EQ(ranges[0].Count, 1000u);
      // Two reads a sector inside, at 36 ms a failed read: 72 s, and a few dozen more reads.
      EXPECT_LE(drive.failed_reads, 2000 + 60);
      EXPECT_LE(drive.now - clean.now, 82000000u) << "at most 82 s over the clean disc";
    } else {
      EXPECT_GT(unreadable, 2u) << "the scrape went on as long as the limit allowed";
      EXPECT_LT(unreadable, 1000u);
      EXPECT_EQ(RangesOf(figures, RangeKind::kNotRead)[0].State, SectorState::kTrimmed);
      EXPECT_LE(drive.now, 61000000u);
    }
  }
}

// A disc where no read succeeds: the jumps cross it in a few dozen failed reads, the map of
// what failed closes up into one region, and only its ends are read sector by sector.
// A sample is timed from its requests read whole straight after one read whole: a failed
// read, its retries and the move after the jump stay out, so the curve keeps its shape across
// a damaged disc; only a sample with no such request has no speed.
TEST_F(MeasureTest, ASampleWithFailedReadsIsTimedFromItsReadableRequests) {
  plan.Scan = true;
  struct Case {
    const char* what;
    std::set<uint32_t> bad;
    uint32_t buffer_kib;
    uint32_t read_ahead;  // sectors the drive reads into its buffer while it fails
  } cases[] = {
      // 192 MiB, a bad sector every 2,500: a fifth of the samples meet one.
      {"39 apart", {}, 0, 0},
      {"39 apart, read ahead into the buffer", {}, 512, 256},
      {"one alone", {50000}, 0, 0},
  };
  for (uint32_t s = 2500; s < 98304; s += 2500) cases[0].bad.insert(s);
  cases[1].bad = cases[0].bad;
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    plan.Capacity = 98304;
    plan.BufferKib = c.buffer_kib;
    drive = FakeDrive();
    drive.bad = c.bad;
    drive.read_ahead = c.read_ahead;
    figures = DriveFigures();
    Run();
    ASSERT_EQ(figures.Halted, Halt::kNone);
    EXPECT_EQ(figures.Sectors(RangeKind::kUnreadable), c.bad.size());
    EXPECT_EQ(figures.Sectors(RangeKind::kNotRead), 0u);
    uint16_t lead = 0;
    uint16_t timed = 0;
    for (uint16_t i = 0; i < figures.Samples.Count; ++i) {
      if (figures.SampleState[i] == Timing::kLead) {
        ++lead;
        continue;
      }
      EXPECT_EQ(figures.SampleState[i], Timing::kTimed) << i;
      if (figures.SampleState[i] != Timing::kTimed) continue;
      ++timed;
      // The model streams at 20 us a sector less a little across the disc: the speed of a
      // sample that met a bad sector is that of its neighbours, no failure in its time.
      uint32_t start = SampleStart(figures.Samples, i);
      double streamed = 2048.0 * 1000 / static_cast<double>(FakeDrive::SectorMicroseconds(start));
      EXPECT_NEAR(figures.SampleKilobytesPerSecond(i), streamed, streamed * 0.01) << i;
    }
    EXPECT_EQ(lead, 2) << "the first 2 MiB";
    EXPECT_EQ(timed, figures.Samples.Count - lead);
    ExpectHonest(c.bad);
  }
}

// A sample of which no request was read whole is the only blank: it had failed reads.
TEST_F(MeasureTest, ASampleWithoutAReadableRequestIsTheOnlyBlank) {
  plan.Scan = true;
  for (uint32_t s = 68000; s < 69000; ++s) drive.bad.insert(s);
  Run();
  uint16_t bad = static_cast<uint16_t>(68000 / figures.Samples.Sectors);
  ASSERT_EQ(figures.Samples.Sectors, 3904u);
  // 68000 to 68999 lie in sample 17 (66368 to 70271): its first and last parts read whole.
  EXPECT_EQ(figures.SampleState[bad], Timing::kTimed);
  EXPECT_LT(figures.SampleSectors[bad], figures.Samples.Sectors - 1000);
  EXPECT_EQ(figures.SampleState[bad + 1], Timing::kTimed);
  EXPECT_EQ(figures.SampleState[0], Timing::kLead);

  drive = FakeDrive();
  for (uint32_t s = 3904 * 20; s < 3904 * 22; ++s) drive.bad.insert(s);  // samples 20 and 21 whole
  figures = DriveFigures();
  Run();
  EXPECT_EQ(figures.SampleState[19], Timing::kTimed);
  EXPECT_EQ(figures.SampleState[20], Timing::kFailedReads);
  EXPECT_EQ(figures.SampleState[21], Timing::kFailedReads);
  EXPECT_EQ(figures.SampleState[22], Timing::kTimed);
  EXPECT_EQ(figures.SampleKilobytesPerSecond(20), 0u);
}

// A disc where no read succeeds: the sweep crosses it in a few dozen failed reads; the access
// times find nothing to time; the scrape then tries sector after sector, until the limit in a
// lent map, or until the map's own table can follow no more (as on DOS), which the map says.
TEST_F(MeasureTest, ADiscWhereEveryReadFailsEndsSoon) {
  for (bool lent : {false, true}) {
    for (bool scan : {false, true}) {
      SCOPED_TRACE(std::string(scan ? "scan" : "zones") + (lent ? ", lent map" : ", own map"));
      plan.Scan = scan;
      drive = FakeDrive();
      drive.all_fail = true;
      figures = DriveFigures();
      fakes::FakeDriveHost::Ranges room;
      if (lent) figures.Map.GrowInto(&room);
      Run();
      EXPECT_EQ(figures.Halted, lent ? Halt::kTimeLimit : Halt::kMapFull);
      EXPECT_EQ(figures.TimeLimitSeconds, kLeastLimitSeconds) << "nothing read: no speed to scale the limit by";
      EXPECT_LT(drive.now, 61000000u) << "within the least time limit and one read";
      EXPECT_EQ(figures.SectorsRead, 0u);
      EXPECT_GE(figures.Sectors(RangeKind::kUnreadable) + figures.Sectors(RangeKind::kNotRead), figures.PlannedSectors);
      EXPECT_EQ(figures.Random.Count + figures.ThirdStroke.Count + figures.FullStroke.Count, 0u);
      EXPECT_TRUE(Shown(lent ? "time limit of 60 s reached: " : "damaged in too many places to follow: "));
      EXPECT_EQ(figures.Map.Coarsened(), !lent) << "the failed regions outgrew the map's own table, which says so";
    }
  }
}

// A time limit given ends the test where it falls; what is left is not read, never read.
TEST_F(MeasureTest, ATimeLimitLeavesTheRestNotRead) {
  plan.Scan = true;
  plan.TimeLimitSeconds = 2;
  Run();
  EXPECT_EQ(figures.Halted, Halt::kTimeLimit);
  EXPECT_EQ(figures.TimeLimitSeconds, 2u);
  EXPECT_LE(drive.now, 2100000u);
  std::vector<SectorRange> not_read = RangesOf(figures, RangeKind::kNotRead);
  ASSERT_EQ(not_read.size(), 1u);
  EXPECT_EQ(not_read[0].Last(), plan.Capacity - 1);
  EXPECT_EQ(not_read[0].State, SectorState::kUntried);
  EXPECT_GT(figures.SectorsRead, 0u);
  ExpectHonest({});
  uint16_t timed = 0;
  for (uint16_t i = 0; i < figures.Samples.Count; ++i) timed += figures.SampleState[i] == Timing::kTimed;
  EXPECT_GT(timed, 0u);
  EXPECT_LT(timed, figures.Samples.Count);
  EXPECT_EQ(figures.SampleState[figures.Samples.Count - 1], Timing::kNotRead);
}

// The scan reads every sector once, front to back, and keeps 256 samples of the curve.
TEST_F(MeasureTest, TheScanReadsEverySectorOnceAndKeepsTheCurve) {
  plan.Scan = true;
  Run();
  EXPECT_EQ(figures.Halted, Halt::kNone);
  uint32_t next = 0;
  for (const auto& r : drive.reads) {
    if (r.second == 1) continue;  // the first access and the access times
    if (next == plan.Capacity) break;  // the burst
    EXPECT_EQ(r.first, next);
    next = r.first + r.second;
  }
  EXPECT_EQ(next, plan.Capacity);
  ASSERT_EQ(figures.Samples.Count, kScanSamples);
  // The first sample lies in the 2 MiB that the drive may have read ahead after the first access.
  EXPECT_EQ(figures.SampleState[0], Timing::kLead);
  for (uint16_t i = 1; i < kScanSamples; ++i) EXPECT_EQ(figures.SampleState[i], Timing::kTimed) << i;
  EXPECT_EQ(figures.SampleKilobytesPerSecond(1), 102400u);
  EXPECT_EQ(figures.InferredRotation(), Rotation::kCav);
  uint32_t bars[kScanSamples];
  EXPECT_EQ(figures.BarSpeeds(bars), kScanBars);
  EXPECT_EQ(figures.SectorsRead, plan.Capacity);
  EXPECT_TRUE(Shown("/dev/sr0: 255 samples, "));
}

// A span too short to time shows no speed; too few timed zones give no verdict; a disc too
// small for any says so, and still has every sector read.
TEST_F(MeasureTest, SmallDiscsGetNoFiguresTheyCannotBack) {
  struct Case {
    uint32_t capacity;
    bool scan;
    uint16_t spans;  // zones or samples
    uint16_t timed;
    Rotation rotation;
    AccessState access;
    const char* line;
  } cases[] = {
      {1, false, 1, 0, Rotation::kTooFew, AccessState::kTooSmall,
       "/dev/sr0: too small to time: 1 sector, a zone needs 1536"},
      {224, false, 1, 0, Rotation::kTooFew, AccessState::kTooSmall,
       "/dev/sr0: too small to time: 224 sectors, a zone needs 1536"},
      {224, true, 1, 0, Rotation::kTooFew, AccessState::kTooSmall,
       "/dev/sr0: too small to time: 224 sectors, a sample needs 512"},
      {5000, false, 3, 3, Rotation::kTooFew, AccessState::kTooSmall, "/dev/sr0: 3 zones, "},
      // The model drive's speed changes only every 100,000 sectors: CLV at the start.
      {16 * 1536, false, 16, 16, Rotation::kClv, AccessState::kMeasured, "/dev/sr0: 16 zones, "},
      {20000, true, 39, 37, Rotation::kClv, AccessState::kMeasured, "/dev/sr0: 37 samples, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    plan.Capacity = c.capacity;
    plan.Scan = c.scan;
    pc.Screen.Clear();
    drive = FakeDrive();
    figures = DriveFigures();
    Run();
    uint32_t speeds[kScanSamples];
    uint16_t n = figures.CurveSpeeds(speeds);
    EXPECT_EQ(n, c.spans);
    uint16_t timed = 0;
    for (uint16_t i = 0; i < n; ++i) timed += speeds[i] != 0;
    EXPECT_EQ(timed, c.timed);
    EXPECT_EQ(figures.InferredRotation(), c.rotation);
    EXPECT_EQ(figures.Access, c.access);
    EXPECT_TRUE(Shown(c.line)) << c.line;
    if (c.capacity <= 224) {
      EXPECT_EQ(figures.SectorsRead, c.capacity);
    }
  }
}

// A stop asked for ends the test before its next read; the spans not reached are not read.
TEST_F(MeasureTest, AnInterruptEndsTheTestAtTheNextRead) {
  plan.ZoneSectors = 32768;  // 64 MiB zones: seconds of the model's time, for a time left
  stop.after = 3000;
  plan.Rewrites = true;
  Run();
  EXPECT_EQ(figures.Halted, Halt::kInterrupted);
  EXPECT_EQ(drive.reads.size(), 3000u);
  EXPECT_EQ(figures.Zones[0].State, Timing::kTimed);
  EXPECT_EQ(figures.Zones[15].State, Timing::kNotRead);
  EXPECT_EQ(figures.SectorsRead + figures.Sectors(RangeKind::kNotRead), figures.PlannedSectors);
  ExpectHonest({});
  // On a terminal the line stays as it stood: its share, the time left, the count so far.
  std::regex line(R"(/dev/sr0: speed across the disc 18%, 0:0\d left, 0 unreadable)");
  bool found = false;
  for (const std::string& row : Rows()) found = found || std::regex_search(row, line);
  EXPECT_TRUE(found);
}

// In plain output a long phase ends a line at every tenth, with the time left.
TEST_F(MeasureTest, PlainOutputGetsALineAtEveryTenth) {
  plan.Rewrites = false;
  Run();
  std::vector<std::string> tenths;
  std::regex tenth(R"(/dev/sr0: speed across the disc (\d+)%, \d+:\d\d left, 0 unreadable)");
  for (const std::string& row : Rows()) {
    std::smatch m;
    if (std::regex_search(row, m, tenth)) tenths.push_back(m[1]);
  }
  EXPECT_EQ(tenths, (std::vector<std::string>{"10", "20", "30", "40", "50", "60", "70", "80", "90"}));
  EXPECT_TRUE(Shown("/dev/sr0: speed across the disc 100%"));
}

// A phase that stops right after a tenth's line in plain output does not end on that line
// again.
TEST_F(MeasureTest, APhaseCutShortInPlainOutputShowsEachLineOnce) {
  plan.Rewrites = false;
  for (int after : {140, 530, 1040, 1575, 2090}) {
    SCOPED_TRACE(after);
    pc.Screen.Clear();
    drive = FakeDrive();
    stop.after = after;
    figures = DriveFigures();
    Run();
    ASSERT_EQ(figures.Halted, Halt::kInterrupted);
    std::vector<std::string> rows = Rows();
    for (size_t i = 1; i < rows.size(); ++i) {
      if (rows[i].empty()) continue;
      EXPECT_NE(rows[i].substr(rows[i].find(' ')), rows[i - 1].substr(rows[i - 1].find(' '))) << rows[i];
    }
  }
}

TEST_F(MeasureTest, ADiscOrDriveGoneEndsTheTestAtOnceWithAClearLine) {
  struct Case {
    ReadResult gone;
    int after;
    Halt end;
    const char* line;
  } cases[] = {
      {ReadResult::kMediumGone, 200, Halt::kMediumGone, "/dev/sr0: disc ejected or drive not ready: test ended"},
      {ReadResult::kDriveGone, 200, Halt::kDriveGone, "/dev/sr0: the drive went away: test ended"},
      {ReadResult::kMediumGone, 0, Halt::kMediumGone, "/dev/sr0: disc ejected or drive not ready: test ended"},
      {ReadResult::kMediumGone, 2100, Halt::kMediumGone, "/dev/sr0: disc ejected or drive not ready: test ended"},
  };
  for (const Case& c : cases) {
    sim::SimPc fresh_pc;
    StatusConsole fresh_run{fresh_pc};
    FakeDrive d;
    d.gone_after = c.after;
    d.gone_as = c.gone;
    StopAfter never(d);
    DriveFigures f;
    TestDrive(fresh_run, d, plan, never, f);
    EXPECT_EQ(f.Halted, c.end) << c.after;
    EXPECT_EQ(d.reads.size(), static_cast<size_t>(c.after) + 1) << "no read after the first that failed";
    EXPECT_EQ(f.Sectors(RangeKind::kUnreadable), 0u);
    bool shown = false;
    for (const auto& row : fresh_pc.Screen.History()) {
      shown |= sim::ScreenModel::RowText(row).find(c.line) != std::string::npos;
    }
    EXPECT_TRUE(shown) << c.line;
  }
}

}  // namespace
}  // namespace korvo::drive

namespace korvo::drive {
namespace {

// A disc with a bad sector every 200, 100,500 of them: the lent map follows every one exactly,
// none joined, none left, every other sector read.
TEST_F(MeasureTest, AMapOfMoreThan100000RangesStaysExact) {
  constexpr uint32_t kEvery = 200;
  constexpr uint32_t kBad = 100500;
  plan.Capacity = kEvery * kBad;
  plan.Scan = true;
  plan.TimeLimitSeconds = 1000000;
  for (uint32_t i = 0; i < kBad; ++i) drive.bad.insert(i * kEvery + 123);
  fakes::FakeDriveHost::Ranges room;
  figures.Map.GrowInto(&room);
  TestDrive(run, drive, plan, stop, figures);
  EXPECT_EQ(figures.Halted, Halt::kNone);
  EXPECT_FALSE(figures.Map.Coarsened());
  EXPECT_EQ(figures.Map.Ranges(), kBad);
  SectorRange r;
  for (uint32_t i = 0; figures.Map.Range(i, r); ++i) {
    ASSERT_EQ(r.State, SectorState::kUnreadable);
    ASSERT_EQ(r.First, i * kEvery + 123);
    ASSERT_EQ(r.Count, 1u);
  }
  EXPECT_EQ(figures.Sectors(RangeKind::kNotRead), 0u);
  EXPECT_EQ(figures.SectorsRead, plan.Capacity - kBad);
}

}  // namespace
}  // namespace korvo::drive
