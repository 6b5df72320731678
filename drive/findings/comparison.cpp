#include "drive/findings/comparison.h"

#include "drive/findings/report.h"
#include "drive/record/format.h"
#include "drive/record/identity_words.h"
#include "drive/record/media.h"
#include "drive/record/rounding.h"

namespace korvo::drive {

namespace {

struct Span {
  uint32_t First = 0;
  uint32_t Sectors = 0;
  uint32_t Kbps = 0;  // 0 without a speed
};

uint16_t SpanCount(const DriveFigures& f) { return f.Scan ? f.Samples.Count : f.ZoneCount; }

Span SpanOf(const DriveFigures& f, uint16_t i) {
  if (f.Scan) return {SampleStart(f.Samples, i), SampleLength(f.Samples, f.Capacity, i), f.SampleKilobytesPerSecond(i)};
  return {f.Zones[i].Start, f.Zones[i].Sectors, f.Zones[i].KilobytesPerSecond()};
}

// The speed of f's span that holds sector, 0 when none does or it has no speed.
uint32_t SpeedAt(const DriveFigures& f, uint32_t sector) {
  for (uint16_t i = 0; i < SpanCount(f); ++i) {
    Span s = SpanOf(f, i);
    if (sector >= s.First && sector - s.First < s.Sectors) return s.Kbps;
  }
  return 0;
}

void PutColumns(Sink& out, const char* label, uint32_t index, uint32_t first, uint32_t a, uint32_t b) {
  Text t = ReportLabel(label);
  Text v;
  v.AppendNumber(index);
  PadLeft(t, v, 6);
  v.Clear();
  v.AppendNumber(first);
  PadLeft(t, v, 14);
  const uint32_t speeds[2] = {a, b};
  for (uint32_t s : speeds) {
    v.Clear();
    if (s != 0) v.AppendNumber(s); else v.Append("-");
    PadLeft(t, v, 9);
  }
  v.Clear();
  if (a != 0 && b != 0) AppendFixed(v, DivideRounded(uint64_t{b} * 100, a), 2); else v.Append("-");
  PadLeft(t, v, 7);
  PutReportLine(out, t);
}

// A's spans that lie on what both discs hold, each with B's speed there.
void PutSpeeds(Sink& out, const DriveFigures& a, const DriveFigures& b, uint32_t common) {
  Text t = ReportLabel("speed");
  t.Append(a.Scan ? "sample" : "  zone").Append("  first sector   A kB/s   B kB/s    B/A");
  PutReportLine(out, t);
  for (uint16_t i = 0; i < SpanCount(a); ++i) {
    Span s = SpanOf(a, i);
    if (s.First >= common) break;
    PutColumns(out, "", i + 1u, s.First, s.Kbps, SpeedAt(b, s.First));
  }
}

// "+0.16 ms" or "-1.20 ms": b's time against a's.
void AppendDifference(Text& t, uint64_t a, uint64_t b) {
  t.AppendChar(b >= a ? '+' : '-');
  AppendMilliseconds(t, b >= a ? b - a : a - b);
}

void PutTimes(Sink& out, const char* label, bool known_a, uint64_t a, bool known_b, uint64_t b, const char* after) {
  Text t = ReportLabel(label);
  t.Append("A ");
  if (known_a) AppendMilliseconds(t, a); else t.Append("-");
  t.Append(", B ");
  if (known_b) AppendMilliseconds(t, b); else t.Append("-");
  if (known_a && known_b) {
    t.Append(", ");
    AppendDifference(t, a, b);
  }
  t.Append(after);
  PutReportLine(out, t);
}

void PutAccess(Sink& out, const char* label, const DriveFigures& fa, const AccessFigure& a, const DriveFigures& fb,
               const AccessFigure& b) {
  bool known_a = fa.Access == AccessState::kMeasured && a.Count != 0;
  bool known_b = fb.Access == AccessState::kMeasured && b.Count != 0;
  Text worst("; worst ");
  if (known_a) AppendFixed(worst, DivideRounded(a.WorstMicroseconds, 10), 2); else worst.Append("-");
  worst.Append(" / ");
  if (known_b) AppendMilliseconds(worst, b.WorstMicroseconds); else worst.Append("-");
  PutTimes(out, label, known_a, a.AverageMicroseconds(), known_b, b.AverageMicroseconds(), worst.CStr());
}

void AppendShare(Text& t, const char* which, const DriveFigures& f) {
  t.Append(which);
  if (!f.ProcessorKnown) {
    t.Append("-");
    return;
  }
  AppendFixed(t, f.ProcessorPermille(), 1);
  t.Append(" %");
}

void PutBurst(Sink& out, const DriveFigures& a, const DriveFigures& b) {
  uint32_t ka = a.Burst.KilobytesPerSecond();
  uint32_t kb = b.Burst.KilobytesPerSecond();
  Text t = ReportLabel("burst rate");
  t.Append("A ");
  if (ka != 0) t.AppendNumber(ka).Append(" kB/s"); else t.Append("-");
  t.Append(", B ");
  if (kb != 0) t.AppendNumber(kb).Append(" kB/s"); else t.Append("-");
  if (ka != 0 && kb != 0) {
    t.Append(", B/A ");
    AppendFixed(t, DivideRounded(uint64_t{kb} * 100, ka), 2);
  }
  PutReportLine(out, t);
  if (!a.ProcessorKnown && !b.ProcessorKnown) return;
  t = ReportLabel("CPU use");
  AppendShare(t, "A ", a);
  AppendShare(t, ", B ", b);
  PutReportLine(out, t);
}

// Calls emit(first, end) for each run of sectors below common that from found unreadable and
// other did not, in order.
template <typename Emit>
void OnlyIn(const DriveFigures& from, const DriveFigures& other, uint32_t common, Emit emit) {
  SectorRange r;
  SectorRange o;
  for (uint32_t i = 0; from.NextRange(RangeKind::kUnreadable, i, r) && r.First < common;) {
    uint32_t at = r.First;
    uint32_t end = r.Last() < common ? r.Last() + 1 : common;
    while (at < end && other.Map.FirstIn(SectorState::kUnreadable, at, end, o)) {
      if (o.First > at) emit(at, o.First);
      at = o.First + o.Count;
    }
    if (at < end) emit(at, end);
  }
}

void PutOnly(Sink& out, const char* label, const DriveFigures& from, const DriveFigures& other, uint32_t common) {
  uint32_t sectors = 0;
  OnlyIn(from, other, common, [&](uint32_t first, uint32_t end) { sectors += end - first; });
  Text t = ReportLabel(label);
  if (sectors == 0) {
    PutReportLine(out, t.Append("none"));
    return;
  }
  t.AppendNumber(sectors).Append(sectors == 1 ? " sector:" : " sectors:");
  bool first_item = true;
  OnlyIn(from, other, common, [&](uint32_t first, uint32_t end) {
    Text item;
    item.AppendNumber(first);
    if (end - first > 1) item.AppendChar('-').AppendNumber(end - 1);
    if (t.Length() + 2 + item.Length() > 78) {
      PutReportLine(out, t.Append(","));
      t = ReportLabel("");
    } else {
      t.Append(first_item ? " " : ", ");
    }
    t.Append(item);
    first_item = false;
  });
  PutReportLine(out, t);
}

void AppendCount(Text& t, uint32_t sectors) {
  if (sectors == 0) {
    t.Append("none");
  } else {
    t.AppendNumber(sectors).Append(sectors == 1 ? " sector" : " sectors");
  }
}

void PutUnreadable(Sink& out, const DriveFigures& a, const DriveFigures& b, uint32_t common) {
  Text t = ReportLabel("unreadable");
  t.Append("A ");
  AppendCount(t, a.Sectors(RangeKind::kUnreadable));
  t.Append(", B ");
  AppendCount(t, b.Sectors(RangeKind::kUnreadable));
  PutReportLine(out, t);
  PutOnly(out, "only in A", a, b, common);
  PutOnly(out, "only in B", b, a, common);
}

Text Named(const char* which, const Identity& id) {
  Text t(which);
  return t.Append(DeviceAndProduct(id));
}

// Whether the two runs read the same disc, as far as their drives could tell: its kind, its
// size and its label, where both know them.
bool SameDisc(const Identity& a, const Identity& b) {
  if (a.HasProfile && b.HasProfile && a.Profile != b.Profile) return false;
  if (a.HasCapacity != b.HasCapacity || (a.HasCapacity && a.Capacity != b.Capacity)) return false;
  return a.Label.Empty() || b.Label.Empty() || a.Label == b.Label;
}

Text MediumOf(const Identity& id) {
  Text t;
  AppendMedium(t, id, "unknown medium");
  return t;
}

}  // namespace

uint8_t PairDrives(const DriveEntry* a, uint8_t count_a, const DriveEntry* b, uint8_t count_b, const DriveEntry** pa,
                   const DriveEntry** pb, uint8_t room) {
  uint8_t n = 0;
  uint8_t j = 0;
  for (uint8_t i = 0; i < count_a && n < room; ++i) {
    if (!Ran(a[i])) continue;
    while (j < count_b && !Ran(b[j])) ++j;
    if (j == count_b) break;
    pa[n] = &a[i];
    pb[n++] = &b[j++];
  }
  return n;
}

void WriteComparison(Sink& out, const DriveEntry& a, const DriveEntry& b) {
  PutReportLine(out, Named("A ", a.Id));
  PutReportLine(out, Named("B ", b.Id));
  Text t = ReportLabel("medium");
  PutReportLine(out, t.Append("A ").Append(MediumOf(a.Id)));
  t = ReportLabel("");
  PutReportLine(out, t.Append("B ").Append(MediumOf(b.Id)));
  const DriveFigures& fa = a.Figures;
  const DriveFigures& fb = b.Figures;
  // Only what both discs hold is set side by side.
  uint32_t common = fa.Capacity < fb.Capacity ? fa.Capacity : fb.Capacity;
  if (!SameDisc(a.Id, b.Id)) {
    t = ReportLabel("disc");
    t.Append("not the same: compared over sectors 0 to ").AppendNumber(common - (common != 0));
    PutReportLine(out, t.Append(", which both hold"));
  }
  PutSpeeds(out, fa, fb, common);
  PutTimes(out, "first access", fa.FirstAccessDone, fa.FirstAccessMicroseconds, fb.FirstAccessDone,
           fb.FirstAccessMicroseconds, "");
  PutAccess(out, "random access", fa, fa.Random, fb, fb.Random);
  PutAccess(out, "1/3 stroke", fa, fa.ThirdStroke, fb, fb.ThirdStroke);
  PutAccess(out, "full stroke", fa, fa.FullStroke, fb, fb.FullStroke);
  PutBurst(out, fa, fb);
  PutUnreadable(out, fa, fb, common);
  out.Put("\n", 1);
}

}  // namespace korvo::drive
