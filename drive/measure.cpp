/*
 * Runs the test of one drive's disc as a chain of phases: first access, a timed read of zones or
 * of the full disc, another try at failed sectors, then seek times. The phases share one Test, so
 * sectors found bad in one are skipped as seek targets in another, and results gather in
 * DriveFigures. A phase returns a Halt, and a value other than kNone keeps later phases from
 * starting. Tally and the closing lines run either way, so a test cut short still reports what it
 * has. Watchers turn the reader's calls into progress and times.
 */
#include "drive/measure.h"

#include "console/console.h"
#include "drive/format.h"
#include "drive/progress.h"
#include "drive/rounding.h"
#include "drive/seek_plan.h"
#include "drive/zones.h"

namespace korvo::drive {

namespace {

bool Stops(ReadResult r) { return r == ReadResult::kMediumGone || r == ReadResult::kDriveGone; }

// Meant for a result that Stops has picked out: whatever is not kDriveGone comes out as
// kMediumGone, a plain read error too.
Halt GoneHalt(ReadResult r) { return r == ReadResult::kDriveGone ? Halt::kDriveGone : Halt::kMediumGone; }

// What the phases of one drive's test share.
struct Test {
  Test(StatusConsole& screen, DrivePort& port, const TestPlan& plan, StopRequest& stop, DriveFigures& figures)
      : Screen(screen), Port(port), Plan(plan), Clock(port, stop, plan.TimeLimitSeconds), Reader(port, Map, Clock),
        Figures(figures) {}

  StatusConsole& Screen;
  DrivePort& Port;
  const TestPlan& Plan;
  // Map and Clock stand ahead of Reader because members are built in the order declared, and
  // Reader's constructor takes both.
  DiscMap Map;
  Budget Clock;
  SurfaceReader Reader;
  DriveFigures& Figures;
  ZonePlan Zones;
};

// Puts the drive's name in front and cuts the line to the screen's width, so rest may be longer
// than what fits.
void ShowLine(Test& t, const Text& rest, uint8_t colour) {
  Text line = t.Plan.Device;
  line.Append(": ").Append(rest);
  if (line.Length() > kStatusColumns) line.Cut(kStatusColumns);
  ShowDone(t.Screen, line, colour);
}

// A phase's line fed from a reader's progress, with what came before in the phase and the
// counts so far.
class LineWatch : public ReadWatcher {
 public:
  // base is what earlier sweeps of the phase have covered. done counts within one sweep, so base +
  // done keeps a single line running on across several.
  LineWatch(Test& t, PhaseLine& line, uint64_t base) : t_(t), line_(line), base_(base) {}
  void Took(uint32_t, uint32_t, uint64_t, bool) override {}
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
  // first has to be the sector the sweep starts at, or the first read would look like a jump and
  // spoil the zone.
  ZoneWatch(Test& t, PhaseLine& line, uint64_t base, uint32_t first) : LineWatch(t, line, base), next_(first) {}
  void Took(uint32_t lba, uint32_t sectors, uint64_t microseconds, bool ok) override {
    // A failed read or a gap spoils the zone for good, since the time of the rest would no longer
    // be that of one unbroken read.
    if (!ok || lba != next_) {
      clean_ = false;
      return;
    }
    microseconds_ += microseconds;
    next_ = lba + sectors;
  }
  // The order decides which reason is given: a failure comes before a sweep cut short, and that
  // before a span too short to time. z.Sectors must already hold the timed length without the
  // lead, as SpeedAcrossDisc sets it.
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

// The scan's samples: each one's time when it was read in one go, straight after the one
// before it. What follows a pause (the start, a failed read, a jump) is not timed for a
// lead's length: the drive may have read ahead into its buffer meanwhile.
class SampleWatch final : public LineWatch {
 public:
  SampleWatch(Test& t, PhaseLine& line, uint32_t lead) : LineWatch(t, line, 0), lead_(lead), quiet_until_(lead) {}
  void Took(uint32_t lba, uint32_t sectors, uint64_t microseconds, bool ok) override {
    // With a lead of 100, a failed read of 32 sectors at 1000 makes the quiet stretch end at 1132.
    // If reading then resumes at 1064, that counts as a jump and moves the end to 1164.
    if (!ok || lba != next_) quiet_until_ = (ok ? lba : lba + sectors) + lead_;
    if (!ok || lba < quiet_until_) spoiled_[Index(lba)] = true;
    if (ok) {
      t_.Figures.SampleMicroseconds[Index(lba)] += static_cast<uint32_t>(microseconds);
      read_[Index(lba)] += sectors;
    }
    // After a failure next_ holds a value that no read is expected to start at, so the next good
    // read begins a new lead.
    next_ = ok ? lba + sectors : 0xFFFFFFFFu;
  }
  void Fill() const {
    DriveFigures& f = t_.Figures;
    for (uint16_t i = 0; i < f.Samples.Count; ++i) {
      uint32_t length = SampleLength(f.Samples, f.Capacity, i);
      uint64_t end = uint64_t{SampleStart(f.Samples, i)} + length;
      // Samples that start within the first lead are set apart, so that the untimed start is not
      // put down to failed reads.
      if (SampleStart(f.Samples, i) < lead_ && f.Samples.Timeable) {
        f.SampleState[i] = Timing::kLead;
      } else if (read_[i] < length || spoiled_[i]) {
        // Short of its end only because the sweep stopped there; else failures cost it.
        bool stopped = end > Reached() && !spoiled_[i];
        f.SampleState[i] = stopped ? Timing::kNotRead : Timing::kFailedReads;
      } else if (!f.Samples.Timeable || f.SampleMicroseconds[i] < kLeastTimedMicroseconds) {
        f.SampleState[i] = Timing::kTooShort;
      } else {
        f.SampleState[i] = Timing::kTimed;
      }
      // Took adds up times for spoiled samples too, so the partial sums are wiped here; a nonzero
      // time then goes with kTimed.
      if (f.SampleState[i] != Timing::kTimed) f.SampleMicroseconds[i] = 0;
    }
  }

 private:
  // The last sample takes what lies past the others: with 100 samples of 1000 sectors, sector
  // 100500 gives 100 and is held to 99. The test for 0 avoids a division by zero.
  uint16_t Index(uint32_t lba) const {
    const SamplePlan& plan = t_.Figures.Samples;
    uint32_t i = plan.Sectors == 0 ? 0 : lba / plan.Sectors;
    return static_cast<uint16_t>(i < plan.Count ? i : plan.Count - 1);
  }

  uint32_t lead_;
  uint32_t quiet_until_;
  uint32_t next_ = 0;
  uint32_t read_[kScanSamples] = {};
  bool spoiled_[kScanSamples] = {};
};

// Has to run ahead of the other phases, as their reads would leave no first access to time.
Halt FirstAccess(Test& t) {
  Text line = t.Plan.Device;
  line.Append(": first access");
  ShowStep(t.Screen, line, colour::kLightGrey);
  Halt h = t.Clock.Check();
  if (h != Halt::kNone) {
    EndStep(t.Screen);
    return h;
  }
  uint64_t before = t.Port.Microseconds();
  ReadResult r = t.Port.Read(0, 1);
  uint64_t after = t.Port.Microseconds();
  if (r == ReadResult::kUnreadable) r = t.Port.Read(0, 1);
  EndStep(t.Screen);
  if (Stops(r)) return GoneHalt(r);
  if (r == ReadResult::kUnreadable) {
    // An unreadable first sector costs this figure and not the test: it is noted in the map,
    // FirstAccessDone is not set, and the next phase goes on.
    t.Map.Set(0, 1, SectorState::kUnreadable);
    return Halt::kNone;
  }
  t.Figures.FirstAccessDone = true;
  t.Figures.FirstAccessMicroseconds = after - before;
  return Halt::kNone;
}

// Low and high of the speeds with a figure, and how many have one.
uint16_t SpeedRange(const uint32_t* speeds, uint16_t count, uint32_t& low, uint32_t& high) {
  // A speed of 0 means no figure, which lets low == 0 stand for nothing found yet: {0, 500, 300}
  // gives low 300, high 500 and a count of 2.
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
    return ShowLine(t, line, colour::kYellow);
  }
  const char* unit = f.Scan ? (timed == 1 ? " sample" : " samples") : (timed == 1 ? " zone" : " zones");
  Rotation r = InferRotation(speeds, count);
  const char* verdict = r == Rotation::kTooFew && f.Scan ? "too few samples" : RotationName(r);
  const MediumFamily families[] = {f.Family, MediumFamily::kUnknown};
  // Tries the line with the multiples of 1x, then without them by passing kUnknown. The 2 is for
  // the colon and blank that ShowLine adds; if the second form is still too long, ShowLine cuts
  // it.
  for (MediumFamily family : families) {
    line.Clear();
    line.AppendNumber(timed).Append(unit).Append(", ");
    AppendSpeeds(line, low, high, family);
    line.Append(", ").Append(verdict);
    if (t.Plan.Device.Length() + 2 + line.Length() <= kStatusColumns) break;
  }
  ShowLine(t, line, colour::kWhite);
}

// Zone i's whole span, lead and all.
uint32_t ZoneEnd(const Zone& z) { return z.Start + z.Sectors; }

Halt ReadZones(Test& t, PhaseLine& line) {
  DriveFigures& f = t.Figures;
  uint64_t base = 0;
  for (uint8_t i = 0; i < t.Zones.Count; ++i) {
    const Zone& z = t.Zones.Zones[i];
    // The lead gets a plain LineWatch, so it moves the progress line but its time is kept nowhere.
    LineWatch lead(t, line, base);
    Halt h = t.Reader.Sweep(z.Start, z.Start + z.Lead, lead);
    base += z.Lead;
    if (h == Halt::kNone) {
      ZoneWatch timed(t, line, base, z.Start + z.Lead);
      h = t.Reader.Sweep(z.Start + z.Lead, ZoneEnd(z), timed);
      timed.Fill(z.Timeable, f.Zones[i]);
    } else {
      // A halt in the lead means the sweep of the timed part was not begun. Marking it, and the
      // zones after it below, lets Tally count them as not read.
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

Halt SpeedAcrossDisc(Test& t) {
  DriveFigures& f = t.Figures;
  t.Zones = PlaceZones(t.Plan.Capacity, t.Plan.ZoneSectors, t.Plan.BufferKib);
  f.ZoneCount = t.Zones.Count;
  // Every zone's span is known before the first is read, so a test cut short still names them.
  for (uint8_t i = 0; i < t.Zones.Count; ++i) {
    const Zone& z = t.Zones.Zones[i];
    // The figure covers the timed part without the lead, while PlannedSectors counts both, since
    // both are to be read.
    f.Zones[i].Start = z.Start + z.Lead;
    f.Zones[i].Sectors = z.Sectors - z.Lead;
    f.PlannedSectors += z.Sectors;
  }
  t.Clock.Plan(f.PlannedSectors);
  PhaseLine line(t.Screen, t.Port, t.Plan.Device, "speed across the disc", f.PlannedSectors, t.Plan.Rewrites, true);
  uint64_t before = t.Port.Microseconds();
  Halt h = ReadZones(t, line);
  f.ReadMicroseconds = t.Port.Microseconds() - before;
  line.End();
  if (h == Halt::kNone) ShowSpeedResult(t);
  return h;
}

Halt Scan(Test& t) {
  DriveFigures& f = t.Figures;
  f.Samples = PlaceSamples(t.Plan.Capacity, t.Plan.BufferKib);
  f.PlannedSectors = t.Plan.Capacity;
  t.Clock.Plan(f.PlannedSectors);
  PhaseLine line(t.Screen, t.Port, t.Plan.Device, "scan", f.PlannedSectors, t.Plan.Rewrites, true);
  // The scan starts straight after the first access, and the drive may have read ahead since.
  SampleWatch samples(t, line, LeadSectors(t.Plan.BufferKib));
  uint64_t before = t.Port.Microseconds();
  Halt h = t.Reader.Sweep(0, t.Plan.Capacity, samples);
  f.ReadMicroseconds = t.Port.Microseconds() - before;
  // Judged after the sweep even when it was halted, as how far it came decides between not read
  // and failed.
  samples.Fill();
  line.End();
  if (h == Halt::kNone) ShowSpeedResult(t);
  return h;
}

// The spans the test set out to read: the zones, whole, or the disc.
uint8_t Spans(const Test& t, uint32_t* from, uint32_t* to) {
  // from and to need room for kZoneCount entries; a scan fills just the first.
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

Halt ReadAgain(Test& t) {
  uint32_t from[kZoneCount];
  uint32_t to[kZoneCount];
  uint8_t spans = Spans(t, from, to);
  uint64_t pending = 0;
  for (uint8_t i = 0; i < spans; ++i) pending += t.Reader.Pending(from[i], to[i]);
  if (pending == 0) return Halt::kNone;
  PhaseLine line(t.Screen, t.Port, t.Plan.Device, "reading again", pending, t.Plan.Rewrites, true);
  uint64_t base = 0;
  Halt h = Halt::kNone;
  for (uint8_t i = 0; i < spans && h == Halt::kNone; ++i) {
    // Counted before Repair works on the span, so that the shares add up to the pending total the
    // line was given.
    uint32_t part = t.Reader.Pending(from[i], to[i]);
    if (part == 0) continue;
    LineWatch watch(t, line, base);
    h = t.Reader.Repair(from[i], to[i], watch);
    base += part;
  }
  // What stays not read is dealt with too: the phase came to its end.
  if (h == Halt::kNone) line.Advance(pending, t.Map.Total(SectorState::kUnreadable));
  line.End();
  return h;
}

// Whether lba is known to be unreadable: such a read would time a failure, not a move.
bool KnownBad(Test& t, uint32_t lba) { return t.Map.StateOf(lba) == SectorState::kUnreadable; }

// A read that fails twice is noted unreadable.
ReadResult ReadTwice(Test& t, uint32_t lba) {
  // The second result is the one returned, so a failure followed by a good read leaves the map
  // alone.
  ReadResult r = t.Port.Read(lba, 1);
  if (r == ReadResult::kUnreadable) r = t.Port.Read(lba, 1);
  if (r == ReadResult::kUnreadable) t.Map.Set(lba, 1, SectorState::kUnreadable);
  return r;
}

Halt TimeSeeks(Test& t, const SeekPlan& seeks, AccessFigure& out, PhaseLine& line, uint64_t& done) {
  uint32_t lead = seeks.Lead;
  while (KnownBad(t, lead) && lead + 1 < t.Plan.Capacity) ++lead;
  // This read is not timed: it puts the drive at a known place for the first timed move to start
  // from.
  ReadResult r = ReadTwice(t, lead);
  if (Stops(r)) return GoneHalt(r);
  for (uint8_t i = 0; i < seeks.Count; ++i) {
    Halt h = t.Clock.Check();
    if (h != Halt::kNone) return h;
    uint32_t target = seeks.Targets[i];
    // Counted ahead of the skip for bad targets, so the line still reaches its total. done runs on
    // through the three seek plans of the phase.
    line.Advance(++done);
    if (KnownBad(t, target)) continue;
    uint64_t before = t.Port.Microseconds();
    r = t.Port.Read(target, 1);
    uint64_t after = t.Port.Microseconds();
    if (r == ReadResult::kOk) out.Add(after - before);
    if (r == ReadResult::kUnreadable) r = t.Port.Read(target, 1);
    if (Stops(r)) return GoneHalt(r);
    if (r == ReadResult::kUnreadable) t.Map.Set(target, 1, SectorState::kUnreadable);
  }
  return Halt::kNone;
}

// "random 0.52, 1/3 stroke 1.06, full stroke 0.34 ms": one unit, so that it fits the screen.
void ShowAccessResult(Test& t) {
  const DriveFigures& f = t.Figures;
  Text line("random ");
  // Microseconds become hundredths of a millisecond: 524 gives 52, which is shown as 0.52.
  AppendFixed(line, DivideRounded(f.Random.AverageMicroseconds(), 10), 2);
  line.Append(", 1/3 stroke ");
  AppendFixed(line, DivideRounded(f.ThirdStroke.AverageMicroseconds(), 10), 2);
  line.Append(", full stroke ");
  AppendMilliseconds(line, f.FullStroke.AverageMicroseconds());
  ShowLine(t, line, colour::kWhite);
}

Halt AccessTimes(Test& t) {
  DriveFigures& f = t.Figures;
  f.SeekDistance = CacheSafeDistance(t.Plan.Capacity, t.Plan.BufferKib);
  if (f.SeekDistance == 0) {
    // Too small a disc is a finding and not a halt, so the test can still end as complete.
    f.Access = AccessState::kTooSmall;
    ShowLine(t, "no access times: the disc is too small", colour::kYellow);
    return Halt::kNone;
  }
  f.Access = AccessState::kMeasured;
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
  if (h == Halt::kNone) ShowAccessResult(t);
  return h;
}

// The map's ranges into the figures, and what each zone and the whole came to.
void Tally(Test& t) {
  DriveFigures& f = t.Figures;
  SectorRange r;
  for (uint16_t i = 0; t.Map.Range(i, r); ++i) {
    if (r.State == SectorState::kUnreadable) f.Unreadable.Add(r);
    // A sector still marked failed was left unsettled, so it counts as not read and not as
    // unreadable.
    if (r.State == SectorState::kUntried || r.State == SectorState::kFailed) f.NotRead.Add(r);
  }
  for (uint8_t i = 0; i < f.ZoneCount; ++i) {
    ZoneFigure& z = f.Zones[i];
    uint32_t end = z.Start + z.Sectors;
    z.Unreadable = t.Map.CountIn(SectorState::kUnreadable, z.Start, end);
    z.NotRead = t.Map.CountIn(SectorState::kUntried, z.Start, end) + t.Map.CountIn(SectorState::kFailed, z.Start, end);
  }
  uint32_t from[kZoneCount];
  uint32_t to[kZoneCount];
  uint8_t spans = Spans(t, from, to);
  uint32_t missing = 0;
  for (uint8_t i = 0; i < spans; ++i) {
    missing += t.Reader.Pending(from[i], to[i]) + t.Map.CountIn(SectorState::kUnreadable, from[i], to[i]);
  }
  f.SectorsRead = f.PlannedSectors - missing;
  uint64_t limit = t.Clock.LimitMicroseconds();
  // Rounded up to whole seconds: 1500000 microseconds give 2.
  f.TimeLimitSeconds = static_cast<uint32_t>((limit + 999999) / 1000000);
}

Ending EndingOf(Halt h) {
  // Without a default, a new Halt value can draw a compiler warning here instead of quietly
  // passing as complete.
  switch (h) {
    case Halt::kMediumGone: return Ending::kMediumGone;
    case Halt::kDriveGone: return Ending::kDriveGone;
    case Halt::kTimeLimit: return Ending::kTimeLimit;
    case Halt::kInterrupted: return Ending::kInterrupted;
    case Halt::kMapFull: return Ending::kMapFull;
    case Halt::kNone: break;
  }
  return Ending::kComplete;
}

void ShowEnding(Test& t) {
  const DriveFigures& f = t.Figures;
  Text line;
  switch (f.End) {
    case Ending::kComplete:
    case Ending::kInterrupted:  // the flow says by what
      return;
    case Ending::kDriveGone: return ShowLine(t, "the drive went away: test ended", colour::kRed);
    case Ending::kMediumGone: return ShowLine(t, "disc ejected or drive not ready: test ended", colour::kRed);
    case Ending::kTimeLimit:
      line.Append("time limit of ").AppendNumber(f.TimeLimitSeconds).Append(" s reached");
      break;
    case Ending::kMapFull: line.Append("damaged in too many places to follow"); break;
  }
  // Reached for the time limit and the full map alone, as the other endings return above.
  line.Append(": ").AppendNumber(f.NotRead.Sectors).Append(" sectors not read");
  ShowLine(t, line, colour::kYellow);
}

void ShowFindings(Test& t) {
  const DriveFigures& f = t.Figures;
  if (f.Unreadable.Sectors != 0) {
    Text line;
    line.AppendNumber(f.Unreadable.Sectors).Append(f.Unreadable.Sectors == 1 ? " unreadable sector" : " unreadable sectors");
    ShowLine(t, line, colour::kYellow);
  }
  // After an early end this is left to ShowEnding, which gives the count itself for a time limit
  // or a full map.
  if (f.NotRead.Sectors != 0 && f.End == Ending::kComplete) {
    Text line;
    line.AppendNumber(f.NotRead.Sectors).Append(" sectors not read, in failed reads");
    ShowLine(t, line, colour::kYellow);
  }
}

}  // namespace

// figures must come in fresh, as PlannedSectors and SampleMicroseconds are added to and not set.
// Family, Capacity and Scan are filled in before the first phase, because the watchers and result
// lines read them.
void TestDrive(StatusConsole& screen, DrivePort& port, const TestPlan& plan, StopRequest& stop,
               DriveFigures& figures) {
  Test t(screen, port, plan, stop, figures);
  figures.Family = plan.Family;
  figures.Capacity = plan.Capacity;
  figures.Scan = plan.Scan;
  Halt h = FirstAccess(t);
  if (h == Halt::kNone) h = plan.Scan ? Scan(t) : SpeedAcrossDisc(t);
  if (h == Halt::kNone) h = ReadAgain(t);
  if (h == Halt::kNone) h = AccessTimes(t);
  // The ending and the tallied counts must be in place before the two Show calls, which read them.
  figures.End = EndingOf(h);
  Tally(t);
  ShowFindings(t);
  ShowEnding(t);
}

}  // namespace korvo::drive
