#include "drive/reading/measure.h"

#include "console/console.h"
#include "drive/reading/progress.h"
#include "drive/reading/seek_plan.h"
#include "drive/record/format.h"
#include "drive/record/rounding.h"
#include "drive/record/zones.h"

namespace korvo::drive {

namespace {

// What the phases of one drive's test share.
struct Test {
  Test(StatusConsole& screen, DrivePort& port, const TestPlan& plan, StopRequest& stop, DriveFigures& figures)
      : Screen(screen), Port(port), Plan(plan), Map(figures.Map), Budget(port, stop, plan.TimeLimitSeconds),
        Reader(port, Map, Budget, plan.Keeper), Figures(figures) {}

  StatusConsole& Screen;
  DrivePort& Port;
  const TestPlan& Plan;
  DiscMap& Map;  // the figures' own
  TimeBudget Budget;
  SurfaceReader Reader;
  DriveFigures& Figures;
  ZonePlan Zones;
};

// A phase's result, on a row of its own.
void ShowResult(Test& t, const Text& words, uint8_t colour) {
  ShowDriveLine(t.Screen, t.Plan.Device, words, colour, kStatusColumns);
}

// A phase's line fed from a reader's progress, with what came before in the phase and the
// counts so far; and the sectors the pass read.
class LineWatch : public ReadWatcher {
 public:
  LineWatch(Test& t, PhaseLine& line, uint64_t base) : t_(t), line_(line), base_(base) {}
  // What came before in the phase, from now on.
  void Rebase(uint64_t base) { base_ = base; }
  void Took(uint32_t, uint32_t sectors, uint64_t, bool ok) override {
    if (ok) t_.Figures.PassSectors += sectors;
  }
  void Progress(uint64_t done) override {
    reached_ = done;
    line_.Advance(base_ + done, t_.Map.Total(SectorState::kUnreadable));
  }
  // How far into its span the reader came.
  uint64_t Reached() const { return reached_; }

 protected:
  Test& t_;

 private:
  PhaseLine& line_;
  uint64_t base_;
  uint64_t reached_ = 0;
};

// A zone's timed span: its time when it was read in one go, from its first sector on.
class ZoneWatch final : public LineWatch {
 public:
  ZoneWatch(Test& t, PhaseLine& line, uint64_t base, uint32_t first) : LineWatch(t, line, base), next_(first) {}
  void Took(uint32_t lba, uint32_t sectors, uint64_t microseconds, bool ok) override {
    LineWatch::Took(lba, sectors, microseconds, ok);
    if (!ok || lba != next_) {
      clean_ = false;
      return;
    }
    microseconds_ += microseconds;
    next_ = lba + sectors;
  }
  void Fill(bool timeable, ZoneFigure& z) const {
    if (!clean_) {
      z.State = Timing::kFailedReads;
    } else if (Reached() < z.Sectors) {
      z.State = Timing::kNotRead;
    } else if (!timeable || microseconds_ < kLeastTimedMicroseconds) {
      z.State = Timing::kTooShort;
    } else {
      z.State = Timing::kTimed;
      z.Microseconds = microseconds_;
    }
  }

 private:
  uint32_t next_;
  uint64_t microseconds_ = 0;
  bool clean_ = true;
};

// The scan's samples, each timed from its requests read whole in sequence: the time of a
// failed read and its retries stays out, and so does what follows a pause (a failed request, a
// jump over it) until the drive reads at its pace again: the first request, whose time holds
// the move, and those a quarter faster (from its buffer) or slower than the requests timed
// before the pause, within a lead's length. So a damaged disc keeps its curve. The scan's first lead is not timed: the
// drive may have read ahead since the first access.
class SampleWatch final : public LineWatch {
 public:
  SampleWatch(Test& t, PhaseLine& line, uint32_t lead) : LineWatch(t, line, 0), lead_(lead) {}
  void Took(uint32_t lba, uint32_t sectors, uint64_t microseconds, bool ok) override {
    LineWatch::Took(lba, sectors, microseconds, ok);
    uint16_t i = Index(lba);
    if (!ok) {
      failed_[i] = true;
      next_ = 0xFFFFFFFFu;
      return;
    }
    read_[i] += sectors;
    if (lba != next_) {
      settle_until_ = lba + lead_;
      first_ = true;
    }
    next_ = lba + sectors;
    if (lba < lead_) return;
    if (Buffered(lba, sectors, microseconds)) {
      failed_[i] = true;  // what it lacks is the failed reads'
      return;
    }
    t_.Figures.SampleSectors[i] += sectors;
    t_.Figures.SampleMicroseconds[i] += static_cast<uint32_t>(microseconds);
    Remember(sectors, microseconds);
  }
  void Fill() const {
    DriveFigures& f = t_.Figures;
    for (uint16_t i = 0; i < f.Samples.Count; ++i) {
      uint32_t start = SampleStart(f.Samples, i);
      uint32_t length = SampleLength(f.Samples, f.Capacity, i);
      Timing& state = f.SampleState[i];
      if (f.Samples.Timeable && start < lead_) {
        state = Timing::kLead;
      } else if (f.Samples.Timeable && f.SampleSectors[i] != 0 && f.SampleMicroseconds[i] >= kLeastTimedMicroseconds) {
        state = Timing::kTimed;
      } else if (failed_[i]) {
        state = Timing::kFailedReads;
      } else if (read_[i] < length) {
        // Short of its end only because the sweep stopped there; else jumped over.
        state = uint64_t{start} + length > Reached() ? Timing::kNotRead : Timing::kFailedReads;
      } else {
        state = Timing::kTooShort;
      }
      if (state != Timing::kTimed) {
        f.SampleSectors[i] = 0;
        f.SampleMicroseconds[i] = 0;
      }
    }
  }

 private:
  static constexpr uint8_t kRemembered = 8;

  uint16_t Index(uint32_t lba) const {
    const SamplePlan& plan = t_.Figures.Samples;
    uint32_t i = plan.Sectors == 0 ? 0 : lba / plan.Sectors;
    return static_cast<uint16_t>(i < plan.Count ? i : plan.Count - 1);
  }
  // Whether a request read after a pause is still the pause's: from the drive's buffer, or
  // while it finds its way again, a quarter faster or slower than the speed before.
  bool Buffered(uint32_t lba, uint32_t sectors, uint64_t microseconds) {
    if (lba >= settle_until_) return false;
    uint64_t now = microseconds * remembered_sectors_;
    uint64_t before = uint64_t{remembered_us_} * sectors;
    bool off = remembered_sectors_ == 0 || now * 5 < before * 4 || now * 4 > before * 5;
    bool buffered = first_ || off;
    first_ = false;
    if (!buffered) settle_until_ = 0;
    return buffered;
  }
  // The last kRemembered requests timed, the speed a request after a pause is held to; a
  // request takes well under the 71 minutes that 32 bits of microseconds hold.
  void Remember(uint32_t sectors, uint64_t microseconds) {
    remembered_us_ += static_cast<uint32_t>(microseconds) - recent_us_[slot_];
    remembered_sectors_ += sectors - recent_sectors_[slot_];
    recent_us_[slot_] = static_cast<uint32_t>(microseconds);
    recent_sectors_[slot_] = sectors;
    slot_ = static_cast<uint8_t>((slot_ + 1) % kRemembered);
  }

  uint32_t lead_;
  uint32_t next_ = 0;
  uint32_t settle_until_ = 0;
  bool first_ = false;
  uint32_t recent_us_[kRemembered] = {};
  uint32_t recent_sectors_[kRemembered] = {};
  uint32_t remembered_us_ = 0;
  uint32_t remembered_sectors_ = 0;
  uint8_t slot_ = 0;
  uint32_t read_[kScanSamples] = {};
  bool failed_[kScanSamples] = {};
};

// A sector read alone (ReadSector), noted unreadable when both its reads failed.
SectorRead ReadNoted(Test& t, uint32_t lba) {
  SectorRead r = ReadSector(t.Port, lba);
  if (r.Result == ReadResult::kUnreadable) t.Map.Set(lba, 1, SectorState::kUnreadable);
  return r;
}

Halt FirstAccess(Test& t) {
  Text line = t.Plan.Device;
  line.Append(": first access");
  ShowStep(t.Screen, line, colour::kLightGrey);
  Halt h = t.Budget.Check();
  if (h != Halt::kNone) {
    EndStep(t.Screen);
    return h;
  }
  SectorRead r = ReadNoted(t, 0);
  EndStep(t.Screen);
  if (EndsTest(r.Result)) return HaltOf(r.Result);
  if (r.Result == ReadResult::kUnreadable) return Halt::kNone;
  // The first read holds the spin-up, whether it failed or not.
  t.Figures.FirstAccessDone = true;
  t.Figures.FirstAccessMicroseconds = r.FirstMicroseconds;
  return Halt::kNone;
}

// Low and high of the speeds with a figure, and how many have one.
uint16_t SpeedRange(const uint32_t* speeds, uint16_t count, uint32_t& low, uint32_t& high) {
  uint16_t n = 0;
  low = 0;
  high = 0;
  for (uint16_t i = 0; i < count; ++i) {
    if (speeds[i] == 0) continue;
    ++n;
    if (low == 0 || speeds[i] < low) low = speeds[i];
    if (speeds[i] > high) high = speeds[i];
  }
  return n;
}

void AppendSpeeds(Text& t, uint32_t low, uint32_t high, MediumFamily family) {
  t.AppendNumber(low).Append(" to ").AppendNumber(high).Append(" kB/s");
  if (family == MediumFamily::kUnknown) return;
  t.Append(" (");
  AppendTimes(t, TimesOneXHundredths(uint64_t{low} * 1000, family));
  t.Append(" to ");
  AppendTimes(t, TimesOneXHundredths(uint64_t{high} * 1000, family));
  t.AppendChar(')');
}

// "16 zones, 16766 to 16968 kB/s (12.1x to 12.2x), CLV", or why there is no speed; the
// multiples of 1x left out when the line would not fit the screen.
void ShowSpeedResult(Test& t) {
  const DriveFigures& f = t.Figures;
  uint32_t speeds[kScanSamples];
  uint16_t count = f.CurveSpeeds(speeds);
  uint32_t low = 0;
  uint32_t high = 0;
  uint16_t timed = SpeedRange(speeds, count, low, high);
  Text line;
  if (timed == 0) {
    bool small = f.Scan ? !f.Samples.Timeable : !t.Zones.Zones[0].Timeable;
    if (small) {
      line.Append("too small to time: ").AppendNumber(f.Capacity).Append(f.Capacity == 1 ? " sector" : " sectors");
      line.Append(f.Scan ? ", a sample needs " : ", a zone needs ");
      line.AppendNumber(LeastTimedSectors(t.Plan.BufferKib) + (f.Scan ? 0 : LeadSectors(t.Plan.BufferKib)));
    } else {
      line.Append(f.Scan ? "no speed: no sample read in one go" : "no speed: no zone read in one go");
    }
    return ShowResult(t, line, colour::kYellow);
  }
  const char* unit = f.Scan ? (timed == 1 ? " sample" : " samples") : (timed == 1 ? " zone" : " zones");
  const char* verdict = f.RotationWord();
  const MediumFamily families[] = {f.Family, MediumFamily::kUnknown};
  for (MediumFamily family : families) {
    line.Clear();
    line.AppendNumber(timed).Append(unit).Append(", ");
    AppendSpeeds(line, low, high, family);
    line.Append(", ").Append(verdict);
    if (t.Plan.Device.Length() + 2 + line.Length() <= kStatusColumns) break;
  }
  ShowResult(t, line, colour::kWhite);
}

// The processor time the reading pass took, from its reading before the pass.
void NoteProcessor(Test& t, bool counted, uint64_t before) {
  uint64_t after = 0;
  DriveFigures& f = t.Figures;
  f.ProcessorKnown = counted && t.Port.ProcessorMicroseconds(after) && after >= before;
  f.ProcessorMicroseconds = f.ProcessorKnown ? after - before : 0;
}

// Zone i's whole span, lead and all.
uint32_t ZoneEnd(const Zone& z) { return z.Start + z.Sectors; }

Halt ReadZones(Test& t, PhaseLine& line) {
  DriveFigures& f = t.Figures;
  uint64_t base = 0;
  for (uint8_t i = 0; i < t.Zones.Count; ++i) {
    const Zone& z = t.Zones.Zones[i];
    LineWatch lead(t, line, base);
    Halt h = t.Reader.Sweep(z.Start, z.Start + z.Lead, lead);
    base += z.Lead;
    if (h == Halt::kNone) {
      ZoneWatch timed(t, line, base, z.Start + z.Lead);
      h = t.Reader.Sweep(z.Start + z.Lead, ZoneEnd(z), timed);
      timed.Fill(z.Timeable, f.Zones[i]);
    } else {
      t.Map.Set(z.Start + z.Lead, z.Sectors - z.Lead, SectorState::kUntried);
    }
    base += z.Sectors - z.Lead;
    if (h == Halt::kNone) continue;
    for (uint8_t j = i + 1; j < t.Zones.Count; ++j) {
      t.Map.Set(t.Zones.Zones[j].Start, t.Zones.Zones[j].Sectors, SectorState::kUntried);
    }
    return h;
  }
  return Halt::kNone;
}

// The zones or the samples, placed before the first read, so that a test cut short at any
// point still names every span it set out to read.
void PlanSpans(Test& t) {
  DriveFigures& f = t.Figures;
  if (t.Plan.Scan) {
    f.Samples = PlaceSamples(t.Plan.Capacity, t.Plan.BufferKib);
    f.PlannedSectors = t.Plan.Capacity;
  } else {
    t.Zones = PlaceZones(t.Plan.Capacity, t.Plan.ZoneSectors, t.Plan.BufferKib);
    f.ZoneCount = t.Zones.Count;
    for (uint8_t i = 0; i < t.Zones.Count; ++i) {
      const Zone& z = t.Zones.Zones[i];
      f.Zones[i].Start = z.Start + z.Lead;
      f.Zones[i].Sectors = z.Sectors - z.Lead;
      f.PlannedSectors += z.Sectors;
    }
  }
  t.Budget.Plan(f.PlannedSectors);
}

Halt SpeedAcrossDisc(Test& t) {
  DriveFigures& f = t.Figures;
  PhaseLine line(t.Screen, t.Port, t.Plan.Device, "speed across the disc", f.PlannedSectors, t.Plan.Rewrites, true);
  uint64_t processor = 0;
  bool counted = t.Port.ProcessorMicroseconds(processor);
  uint64_t before = t.Port.Microseconds();
  Halt h = ReadZones(t, line);
  f.ReadMicroseconds = t.Port.Microseconds() - before;
  NoteProcessor(t, counted, processor);
  line.End();
  if (h == Halt::kNone) ShowSpeedResult(t);
  return h;
}

Halt Scan(Test& t) {
  DriveFigures& f = t.Figures;
  uint64_t planned = t.Plan.Keeper != nullptr ? t.Map.Total(SectorState::kUntried) : f.PlannedSectors;
  PhaseLine line(t.Screen, t.Port, t.Plan.Device, "scan", planned, t.Plan.Rewrites, true);
  // The scan starts straight after the first access, and the drive may have read ahead since.
  SampleWatch samples(t, line, LeadSectors(t.Plan.BufferKib));
  uint64_t processor = 0;
  bool counted = t.Port.ProcessorMicroseconds(processor);
  uint64_t before = t.Port.Microseconds();
  Halt h = Halt::kNone;
  if (t.Plan.Keeper == nullptr) {
    h = t.Reader.Sweep(0, t.Plan.Capacity, samples);
  } else {
    // Only what the map the run went on from left untried; what was begun is the repair's.
    SectorRange r;
    uint64_t base = 0;
    for (uint32_t at = 0; h == Halt::kNone && t.Map.FirstIn(SectorState::kUntried, at, t.Plan.Capacity, r);) {
      samples.Rebase(base);
      at = r.First + r.Count;
      h = t.Reader.Sweep(r.First, at, samples);
      base += r.Count;
    }
  }
  f.ReadMicroseconds = t.Port.Microseconds() - before;
  NoteProcessor(t, counted, processor);
  samples.Fill();
  line.End();
  if (h == Halt::kNone) ShowSpeedResult(t);
  return h;
}

// The spans the test set out to read: the zones, whole, or the disc.
uint8_t Spans(const Test& t, uint32_t* from, uint32_t* to) {
  if (t.Plan.Scan) {
    from[0] = 0;
    to[0] = t.Plan.Capacity;
    return 1;
  }
  for (uint8_t i = 0; i < t.Zones.Count; ++i) {
    from[i] = t.Zones.Zones[i].Start;
    to[i] = ZoneEnd(t.Zones.Zones[i]);
  }
  return t.Zones.Count;
}

// What is still to read in the spans, read again: the repair's rounds and trim (scraping
// false), or the scrape of what trimming left; on a status line of its own.
Halt ReadAgain(Test& t, bool scraping) {
  uint32_t from[kZoneCount];
  uint32_t to[kZoneCount];
  uint8_t spans = Spans(t, from, to);
  uint64_t pending = 0;
  for (uint8_t i = 0; i < spans; ++i) pending += t.Reader.Pending(from[i], to[i]);
  if (pending == 0) return Halt::kNone;
  PhaseLine line(t.Screen, t.Port, t.Plan.Device, scraping ? "scraping" : "reading again", pending, t.Plan.Rewrites,
                 true);
  uint64_t base = 0;
  Halt h = Halt::kNone;
  for (uint8_t i = 0; i < spans && h == Halt::kNone; ++i) {
    uint32_t part = t.Reader.Pending(from[i], to[i]);
    if (part == 0) continue;
    LineWatch watch(t, line, base);
    h = scraping ? t.Reader.Scrape(from[i], to[i], watch) : t.Reader.Repair(from[i], to[i], watch);
    base += part;
  }
  // What stays not read is dealt with too: the phase came to its end.
  if (h == Halt::kNone) line.Advance(pending, t.Map.Total(SectorState::kUnreadable));
  line.End();
  return h;
}

// Whether lba is known to be unreadable: such a read would time a failure, not a move.
bool KnownBad(Test& t, uint32_t lba) { return t.Map.StateOf(lba) == SectorState::kUnreadable; }

Halt TimeSeeks(Test& t, const SeekPlan& seeks, AccessFigure& out, PhaseLine& line, uint64_t& done) {
  uint32_t lead = seeks.Lead;
  while (KnownBad(t, lead) && lead + 1 < t.Plan.Capacity) ++lead;
  ReadResult r = ReadNoted(t, lead).Result;
  if (EndsTest(r)) return HaltOf(r);
  for (uint8_t i = 0; i < seeks.Count; ++i) {
    Halt h = t.Budget.Check();
    if (h != Halt::kNone) return h;
    uint32_t target = seeks.Targets[i];
    line.Advance(++done);
    if (KnownBad(t, target)) continue;
    SectorRead x = ReadNoted(t, target);
    if (x.FirstRead) out.Add(x.FirstMicroseconds);
    if (EndsTest(x.Result)) return HaltOf(x.Result);
  }
  return Halt::kNone;
}

// "random 0.52, 1/3 stroke 1.06, full stroke 0.34 ms": one unit, so that it fits the screen;
// "-" for a kind none of whose reads could be timed.
void ShowAccessResult(Test& t) {
  const DriveFigures& f = t.Figures;
  const AccessFigure* kinds[] = {&f.Random, &f.ThirdStroke, &f.FullStroke};
  const char* const labels[] = {"random ", ", 1/3 stroke ", ", full stroke "};
  Text line;
  for (uint8_t i = 0; i < 3; ++i) {
    line.Append(labels[i]);
    if (kinds[i]->Count == 0) {
      line.AppendChar('-');
    } else {
      AppendFixed(line, DivideRounded(kinds[i]->AverageMicroseconds(), 10), 2);
    }
  }
  ShowResult(t, line.Append(" ms"), colour::kWhite);
}

Halt AccessTimes(Test& t) {
  DriveFigures& f = t.Figures;
  f.SeekDistance = CacheSafeDistance(t.Plan.Capacity, t.Plan.BufferKib);
  if (f.SeekDistance == 0) {
    f.Access = AccessState::kTooSmall;
    ShowResult(t, "no access times: the disc is too small", colour::kYellow);
    return Halt::kNone;
  }
  f.Access = AccessState::kCutShort;
  SeekPlan random = RandomSeeks(t.Plan.Capacity, f.SeekDistance, t.Plan.SeekStart);
  SeekPlan third = ThirdStrokeSeeks(t.Plan.Capacity, f.SeekDistance);
  SeekPlan full = FullStrokeSeeks(t.Plan.Capacity, f.SeekDistance);
  PhaseLine line(t.Screen, t.Port, t.Plan.Device, "access times", uint64_t{random.Count} + third.Count + full.Count,
                 t.Plan.Rewrites, false);
  uint64_t done = 0;
  Halt h = TimeSeeks(t, random, f.Random, line, done);
  if (h == Halt::kNone) h = TimeSeeks(t, third, f.ThirdStroke, line, done);
  if (h == Halt::kNone) h = TimeSeeks(t, full, f.FullStroke, line, done);
  line.End();
  if (h != Halt::kNone) return h;
  f.Access = AccessState::kMeasured;
  ShowAccessResult(t);
  return h;
}

// The burst: a request of the disc's start read once to fill the drive's buffer, then again
// and again (figures.h).
void ShowBurstResult(Test& t) {
  const BurstFigure& b = t.Figures.Burst;
  Text line("burst rate ");
  if (b.State != BurstState::kMeasured) {
    line.Append("not measured: no request of the disc's start read whole");
    return ShowResult(t, line, colour::kYellow);
  }
  line.AppendNumber(b.KilobytesPerSecond()).Append(" kB/s");
  const DriveFigures& f = t.Figures;
  if (f.ProcessorKnown) {
    line.Append(", CPU ");
    AppendFixed(line, f.ProcessorPermille(), 1);
    line.Append(" %");
  }
  ShowResult(t, line, colour::kWhite);
}

// The first request of the disc that the test read whole, among its first few; false when
// there is none.
bool BurstRequest(Test& t, BurstFigure& b) {
  constexpr uint8_t kTries = 16;
  for (uint8_t i = 0; i < kTries; ++i) {
    uint32_t from = uint32_t{i} * b.Sectors;
    if (from >= t.Plan.Capacity || t.Plan.Capacity - from < b.Sectors) return false;
    if (t.Map.CountIn(SectorState::kUnreadable, from, from + b.Sectors) == 0 &&
        t.Map.CountIn(SectorState::kFailed, from, from + b.Sectors) == 0 &&
        t.Map.CountIn(SectorState::kUntried, from, from + b.Sectors) == 0 &&
        t.Map.CountIn(SectorState::kTrimmed, from, from + b.Sectors) == 0) {
      b.Start = from;
      return true;
    }
  }
  return false;
}

Halt BurstRate(Test& t) {
  BurstFigure& b = t.Figures.Burst;
  b.Sectors = static_cast<uint16_t>(t.Plan.Capacity < kRequestSectors ? t.Plan.Capacity : kRequestSectors);
  if (b.Sectors == 0) return Halt::kNone;
  if (!BurstRequest(t, b)) {
    b.State = BurstState::kFailed;
    ShowBurstResult(t);
    return Halt::kNone;
  }
  Text line = t.Plan.Device;
  line.Append(": burst rate");
  ShowStep(t.Screen, line, colour::kLightGrey);
  Halt h = t.Budget.Check();
  ReadResult r = h == Halt::kNone ? t.Port.Read(b.Start, b.Sectors) : ReadResult::kOk;
  bool begun = h == Halt::kNone;
  uint64_t spent = 0;
  while (h == Halt::kNone && r == ReadResult::kOk && b.Reads < kBurstReads &&
         (b.Reads < kBurstLeastReads || spent < kBurstMicroseconds)) {
    uint64_t before = t.Port.Microseconds();
    r = t.Port.Read(b.Start, b.Sectors);
    uint64_t took = t.Port.Microseconds() - before;
    if (r != ReadResult::kOk) break;
    ++b.Reads;
    spent += took;
    h = t.Budget.Check();
  }
  EndStep(t.Screen);
  b.Microseconds = spent;
  bool enough = b.Reads >= kBurstLeastReads && spent != 0 && (spent >= kBurstMicroseconds || b.Reads >= kBurstReads);
  if (r == ReadResult::kUnreadable) {
    b.State = BurstState::kFailed;
  } else if (enough) {
    b.State = BurstState::kMeasured;
  } else if (begun) {
    b.State = BurstState::kCutShort;
  }
  if (EndsTest(r)) return HaltOf(r);
  if (h == Halt::kNone) ShowBurstResult(t);
  return h;
}

// What each zone and the whole came to.
void Tally(Test& t) {
  DriveFigures& f = t.Figures;
  for (uint8_t i = 0; i < f.ZoneCount; ++i) {
    ZoneFigure& z = f.Zones[i];
    uint32_t end = z.Start + z.Sectors;
    z.Unreadable = t.Map.CountIn(SectorState::kUnreadable, z.Start, end);
    z.NotRead = t.Map.CountIn(SectorState::kUntried, z.Start, end) + t.Map.CountIn(SectorState::kFailed, z.Start, end) +
                t.Map.CountIn(SectorState::kTrimmed, z.Start, end);
  }
  uint32_t from[kZoneCount];
  uint32_t to[kZoneCount];
  uint8_t spans = Spans(t, from, to);
  uint32_t missing = 0;
  for (uint8_t i = 0; i < spans; ++i) {
    missing += t.Reader.Pending(from[i], to[i]) + t.Map.CountIn(SectorState::kUnreadable, from[i], to[i]);
  }
  f.SectorsRead = f.PlannedSectors - missing;
  uint64_t limit = t.Budget.LimitMicroseconds();
  f.TimeLimitSeconds = static_cast<uint32_t>((limit + 999999) / 1000000);
}

void ShowEnding(Test& t) {
  const DriveFigures& f = t.Figures;
  Text line;
  switch (f.Halted) {
    case Halt::kNone:
    case Halt::kInterrupted:  // the flow says by what
      return;
    case Halt::kDriveGone: return ShowResult(t, "the drive went away: test ended", colour::kRed);
    case Halt::kMediumGone: return ShowResult(t, "disc ejected or drive not ready: test ended", colour::kRed);
    case Halt::kMediumChanged: return ShowResult(t, "disc changed: test ended", colour::kRed);
    case Halt::kTimeLimit:
      line.Append("time limit of ").AppendNumber(f.TimeLimitSeconds).Append(" s reached");
      break;
    case Halt::kMapFull: line.Append("damaged in too many places to follow"); break;
    case Halt::kNotKept: return ShowResult(t, "the image or the map could not be written: test ended", colour::kRed);
  }
  line.Append(": ").AppendNumber(f.Sectors(RangeKind::kNotRead)).Append(" sectors not read");
  ShowResult(t, line, colour::kYellow);
}

void ShowFindings(Test& t) {
  const DriveFigures& f = t.Figures;
  uint32_t unreadable = f.Sectors(RangeKind::kUnreadable);
  uint32_t not_read = f.Sectors(RangeKind::kNotRead);
  if (unreadable != 0) {
    Text line;
    line.AppendNumber(unreadable).Append(unreadable == 1 ? " unreadable sector" : " unreadable sectors");
    ShowResult(t, line, colour::kYellow);
  }
  if (not_read != 0 && f.Halted == Halt::kNone) {
    Text line;
    line.AppendNumber(not_read).Append(" sectors not read, in failed reads");
    ShowResult(t, line, colour::kYellow);
  }
}

}  // namespace

void TestDrive(StatusConsole& screen, DrivePort& port, const TestPlan& plan, StopRequest& stop,
               DriveFigures& figures) {
  Test t(screen, port, plan, stop, figures);
  figures.Family = plan.Family;
  figures.Capacity = plan.Capacity;
  figures.Scan = plan.Scan;
  PlanSpans(t);
  Halt h = FirstAccess(t);
  // A keeper's map holds what is still to read already.
  if (h != Halt::kNone && plan.Keeper == nullptr) {
    uint32_t from[kZoneCount];
    uint32_t to[kZoneCount];
    for (uint8_t i = Spans(t, from, to); i > 0; --i) t.Map.Set(from[i - 1], to[i - 1] - from[i - 1], SectorState::kUntried);
  }
  if (h == Halt::kNone) h = plan.Scan ? Scan(t) : SpeedAcrossDisc(t);
  if (h == Halt::kNone) h = ReadAgain(t, false);
  // Saved at every ending, and before the phases that read for their time alone.
  if (plan.Keeper != nullptr && t.Reader.Save() != Halt::kNone) h = Halt::kNotKept;
  if (h == Halt::kNone) h = AccessTimes(t);
  if (h == Halt::kNone) h = BurstRate(t);
  // The scrape last, with whatever time the limit leaves: a long run of bad sectors costs two
  // failed reads a sector, and the drive's figures come first.
  if (h == Halt::kNone) h = ReadAgain(t, true);
  if (plan.Keeper != nullptr && t.Reader.Save() != Halt::kNone) h = Halt::kNotKept;
  figures.Halted = h;
  Tally(t);
  ShowFindings(t);
  ShowEnding(t);
}

}  // namespace korvo::drive
