#include "drive/measure.h"

#include "console/console.h"
#include "drive/format.h"
#include "drive/seek_plan.h"
#include "drive/zones.h"

namespace korvo::drive {

namespace {

// A phase's status line and its percentage, redrawn only when the percentage moves.
class PhaseLine {
 public:
  PhaseLine(StatusConsole& screen, const TestPlan& plan, const char* phase, uint64_t total)
      : screen_(screen), total_(total) {
    label_ = plan.Device;
    label_.Append(": ").Append(phase).AppendChar(' ');
    Text first = label_;
    first.Append("0%");
    ShowStep(screen_, first, colour::kLightGrey);
  }
  void Advance(uint64_t done) {
    uint8_t percent = total_ == 0 ? 100 : static_cast<uint8_t>(done * 100 / total_);
    if (percent == shown_) return;
    shown_ = percent;
    Text t = label_;
    t.AppendNumber(percent).AppendChar('%');
    ShowProgress(screen_, t, ProgressColour(percent));
  }
  void End() { EndStep(screen_); }

 private:
  StatusConsole& screen_;
  uint64_t total_;
  Text label_;
  uint8_t shown_ = 0;
};

bool Stops(ReadResult r) { return r == ReadResult::kMediumGone || r == ReadResult::kDriveGone; }

void NoteEnd(DriveFigures& figures, ReadResult r) {
  figures.End = r == ReadResult::kDriveGone ? Ending::kDriveGone : Ending::kMediumGone;
}

// One read tried twice. kUnreadable only when both attempts failed so.
ReadResult ReadTwice(DrivePort& port, uint32_t lba, uint16_t sectors) {
  ReadResult r = port.Read(lba, sectors);
  if (r == ReadResult::kUnreadable) r = port.Read(lba, sectors);
  return r;
}

// A request that failed twice is read sector by sector, so that the bad ones can be named.
ReadResult ReadRequest(DrivePort& port, uint32_t lba, uint16_t sectors, DriveFigures& figures,
                       uint32_t& unreadable) {
  ReadResult r = ReadTwice(port, lba, sectors);
  if (r != ReadResult::kUnreadable) return r;
  for (uint16_t i = 0; i < sectors; ++i) {
    r = ReadTwice(port, lba + i, 1);
    if (Stops(r)) return r;
    if (r == ReadResult::kUnreadable) {
      figures.NoteUnreadable(lba + i);
      ++unreadable;
    }
  }
  return ReadResult::kOk;
}

bool FirstAccess(StatusConsole& screen, DrivePort& port, const TestPlan& plan, DriveFigures& figures) {
  Text t = plan.Device;
  t.Append(": first access");
  ShowStep(screen, t, colour::kLightGrey);
  uint64_t before = port.Microseconds();
  ReadResult r = port.Read(0, 1);
  uint64_t after = port.Microseconds();
  EndStep(screen);
  if (r == ReadResult::kOk) {
    figures.FirstAccessDone = true;
    figures.FirstAccessMicroseconds = after - before;
    return true;
  }
  if (Stops(r)) {
    NoteEnd(figures, r);
    return false;
  }
  r = port.Read(0, 1);
  if (Stops(r)) {
    NoteEnd(figures, r);
    return false;
  }
  if (r == ReadResult::kUnreadable) figures.NoteUnreadable(0);
  return true;
}

// Reads [from, to) in whole requests, counting what cannot be read; false when the test ends.
bool ReadSpan(DrivePort& port, uint32_t from, uint32_t to, DriveFigures& figures,
              uint32_t& unreadable, PhaseLine& line, uint64_t& done) {
  for (uint32_t lba = from; lba < to; lba += kRequestSectors) {
    ReadResult r = ReadRequest(port, lba, kRequestSectors, figures, unreadable);
    if (Stops(r)) {
      NoteEnd(figures, r);
      return false;
    }
    done += kRequestSectors;
    line.Advance(done);
  }
  return true;
}

// The lead moves the head to the zone and empties the drive's buffer; it is not timed.
bool MeasureZone(DrivePort& port, const Zone& zone, uint32_t lead, ZoneFigure& out,
                 DriveFigures& figures, PhaseLine& line, uint64_t& done) {
  out.Start = zone.Start + lead;
  out.Sectors = zone.Sectors - lead;
  uint32_t unreadable = 0;
  if (!ReadSpan(port, zone.Start, out.Start, figures, unreadable, line, done)) return false;
  uint64_t before = port.Microseconds();
  if (!ReadSpan(port, out.Start, out.Start + out.Sectors, figures, unreadable, line, done))
    return false;
  out.Microseconds = port.Microseconds() - before;
  out.Unreadable = unreadable;
  out.Measured = true;
  return true;
}

void ShowSpeedResult(StatusConsole& screen, const TestPlan& plan, const DriveFigures& figures) {
  uint32_t speeds[kZoneCount];
  figures.ZoneSpeeds(speeds);
  uint32_t low = 0;
  uint32_t high = 0;
  for (uint8_t i = 0; i < figures.ZoneCount; ++i) {
    if (speeds[i] == 0) continue;
    if (low == 0 || speeds[i] < low) low = speeds[i];
    if (speeds[i] > high) high = speeds[i];
  }
  Text t = plan.Device;
  t.Append(": ").AppendNumber(figures.ZoneCount).Append(" zones, ");
  t.AppendNumber(low).Append(" to ").AppendNumber(high).Append(" kB/s");
  if (plan.Family != MediumFamily::kUnknown) {
    t.Append(" (");
    AppendTimes(t, TimesOneXHundredths(uint64_t{low} * 1000, plan.Family));
    t.Append(" to ");
    AppendTimes(t, TimesOneXHundredths(uint64_t{high} * 1000, plan.Family));
    t.AppendChar(')');
  }
  t.Append(", ").Append(RotationName(figures.InferredRotation()));
  ShowDone(screen, t, colour::kWhite);
}

bool SpeedAcrossDisc(StatusConsole& screen, DrivePort& port, const TestPlan& plan, DriveFigures& figures) {
  ZonePlan zones = PlaceZones(plan.Capacity, plan.ZoneSectors);
  figures.ZoneCount = zones.Count;
  uint64_t total = 0;
  for (uint8_t i = 0; i < zones.Count; ++i) total += zones.Zones[i].Sectors;
  PhaseLine line(screen, plan, "speed across the disc", total);
  uint64_t done = 0;
  uint32_t lead = zones.Count == 0 ? 0 : LeadSectors(zones.Zones[0].Sectors, plan.BufferKib);
  // Every zone's span is known before the first is read, so a test cut short still names them.
  for (uint8_t i = 0; i < zones.Count; ++i) {
    figures.Zones[i].Start = zones.Zones[i].Start + lead;
    figures.Zones[i].Sectors = zones.Zones[i].Sectors - lead;
  }
  for (uint8_t i = 0; i < zones.Count; ++i) {
    if (!MeasureZone(port, zones.Zones[i], lead, figures.Zones[i], figures, line, done)) {
      line.End();
      return false;
    }
  }
  line.End();
  ShowSpeedResult(screen, plan, figures);
  return true;
}

bool TimeSeeks(DrivePort& port, const SeekPlan& seeks, AccessFigure& out, DriveFigures& figures,
               PhaseLine& line, uint64_t& done) {
  ReadResult r = ReadTwice(port, seeks.Lead, 1);
  if (Stops(r)) {
    NoteEnd(figures, r);
    return false;
  }
  for (uint8_t i = 0; i < seeks.Count; ++i) {
    uint64_t before = port.Microseconds();
    r = port.Read(seeks.Targets[i], 1);
    uint64_t after = port.Microseconds();
    if (r == ReadResult::kUnreadable) r = port.Read(seeks.Targets[i], 1);
    else if (r == ReadResult::kOk) out.Add(after - before);
    if (Stops(r)) {
      NoteEnd(figures, r);
      return false;
    }
    if (r == ReadResult::kUnreadable) figures.NoteUnreadable(seeks.Targets[i]);
    line.Advance(++done);
  }
  return true;
}

void ShowAccessResult(StatusConsole& screen, const TestPlan& plan, const DriveFigures& figures) {
  Text t = plan.Device;
  t.Append(": random ");
  AppendMilliseconds(t, figures.Random.AverageMicroseconds());
  t.Append(", 1/3 stroke ");
  AppendMilliseconds(t, figures.ThirdStroke.AverageMicroseconds());
  t.Append(", full stroke ");
  AppendMilliseconds(t, figures.FullStroke.AverageMicroseconds());
  ShowDone(screen, t, colour::kWhite);
}

bool AccessTimes(StatusConsole& screen, DrivePort& port, const TestPlan& plan, DriveFigures& figures) {
  figures.SeekDistance = CacheSafeDistance(plan.Capacity, plan.BufferKib);
  SeekPlan random = RandomSeeks(plan.Capacity, figures.SeekDistance, plan.SeekStart);
  SeekPlan third = ThirdStrokeSeeks(plan.Capacity, figures.SeekDistance);
  SeekPlan full = FullStrokeSeeks(plan.Capacity, figures.SeekDistance);
  PhaseLine line(screen, plan, "access times", uint64_t{random.Count} + third.Count + full.Count);
  uint64_t done = 0;
  bool ok = TimeSeeks(port, random, figures.Random, figures, line, done) &&
            TimeSeeks(port, third, figures.ThirdStroke, figures, line, done) &&
            TimeSeeks(port, full, figures.FullStroke, figures, line, done);
  line.End();
  if (ok) ShowAccessResult(screen, plan, figures);
  return ok;
}

void ShowEnding(StatusConsole& screen, const TestPlan& plan, const DriveFigures& figures) {
  Text t = plan.Device;
  if (figures.End == Ending::kDriveGone) {
    t.Append(": the drive went away: test ended");
  } else {
    t.Append(": disc ejected or drive not ready: test ended");
  }
  ShowDone(screen, t, colour::kRed);
}

}  // namespace

void TestDrive(StatusConsole& screen, DrivePort& port, const TestPlan& plan, DriveFigures& figures) {
  figures.Family = plan.Family;
  bool ok = FirstAccess(screen, port, plan, figures) && SpeedAcrossDisc(screen, port, plan, figures) &&
            AccessTimes(screen, port, plan, figures);
  if (figures.UnreadableCount != 0) {
    Text t = plan.Device;
    t.Append(": ").AppendNumber(figures.UnreadableCount).Append(" unreadable sectors");
    ShowDone(screen, t, colour::kYellow);
  }
  if (!ok) ShowEnding(screen, plan, figures);
}

}  // namespace korvo::drive
