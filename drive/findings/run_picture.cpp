/*
 * Turns drive entries into panels and draws them, a panel per drive in DrawRun and a panel per
 * pair in DrawComparison. Both start the picture with the number of panels, then fill and put each
 * panel in order, and end the picture. FillCurve writes points and spans into a CurveStore, and
 * the panel's curve holds pointers into it, so the store must outlive the PutPanel call. The notes
 * are short forms of the report's lines.
 */
#include "drive/findings/run_picture.h"

#include "drive/findings/report.h"
#include "drive/record/format.h"
#include "drive/record/identity_words.h"
#include "drive/record/media.h"
#include "drive/record/rounding.h"

namespace korvo::drive {

namespace {

// The spans of one kind a band draws: of a map with more ranges, those nearer each other than
// a unit of the band are drawn as one.
constexpr uint16_t kBandSpans = DiscMap::kOwnRanges;

// Room for one curve's points and marks: the map's ranges, the unreadable ones first.
struct CurveStore {
  // Zones and samples both go here, so a zone count must fit in kScanSamples too.
  CurvePoint Points[kScanSamples];
  // Both kinds share the array, and CopySpans stops each at kBandSpans, so twice that is enough
  // wherever the second kind begins.
  SectorSpan Spans[2 * kBandSpans];
};

// "/dev/sr0  QEMU DVD-ROM 2.5+, serial QM00003".
Text TitleOf(const Identity& id) {
  Text t = DeviceAndProduct(id);
  if (!id.Serial.Empty()) t.Append(", serial ").Append(id.Serial.Bytes);
  return t;
}

// "DVD-ROM, 524288 sectors (1024.0 MiB), 1 track, drive's maximum 4234 kB/s".
Text MediumOf(const Identity& id) {
  Text t;
  // With neither a profile nor a capacity the text stays empty, instead of naming an unknown
  // medium.
  if (!id.HasProfile && !id.HasCapacity) return t;
  AppendMedium(t, id, "unknown medium");
  if (id.Toc.Known) t.Append(", ").AppendNumber(id.Toc.Count()).Append(id.Toc.Count() == 1 ? " track" : " tracks");
  if (id.HasCapabilities) t.Append(", drive's maximum ").AppendNumber(id.MaxReadKilobytes).Append(" kB/s");
  return t;
}

// Every range of the kind into spans, those less than a band's unit apart joined when there
// are more than it draws; how many.
uint16_t CopySpans(const DriveFigures& f, RangeKind kind, SectorSpan* spans) {
  // Chosen so that the joined spans fit. Were kBandSpans 5 and the capacity 1000, near would be
  // 251: spans left apart have gaps above 251, and four such gaps would pass 1000, so at most four
  // spans remain. With few enough ranges near is 0 and nothing is joined.
  uint32_t near = f.Ranges(kind) <= kBandSpans ? 0 : f.Capacity / (kBandSpans - 1) + 1;
  uint16_t n = 0;
  SectorRange r;
  for (uint32_t at = 0; f.NextRange(kind, at, r);) {
    // The subtraction is unsigned, so the ranges must come in rising order. Once the array is
    // full, further ranges stretch the last span instead of writing past the end.
    if (n != 0 && (n == kBandSpans || r.First - spans[n - 1].Last <= near)) {
      spans[n - 1].Last = r.Last();
    } else {
      spans[n++] = {r.First, r.Last()};
    }
  }
  return n;
}

// The curve at each span's middle: the zones, or the scan's samples.
void FillCurve(const DriveEntry& e, const char* label, CurveStore& store, PanelCurve& c) {
  const DriveFigures& f = e.Figures;
  c.Label = label;
  c.Points = store.Points;
  // Stays 0 for a drive whose test did not run, which leaves a curve without points.
  c.PointCount = 0;
  if (Ran(e) && f.Scan) {
    for (uint16_t i = 0; i < f.Samples.Count; ++i) {
      uint32_t start = SampleStart(f.Samples, i);
      store.Points[i] = {start + SampleLength(f.Samples, f.Capacity, i) / 2, f.SampleKilobytesPerSecond(i)};
    }
    c.PointCount = f.Samples.Count;
  } else if (Ran(e)) {
    for (uint8_t i = 0; i < f.ZoneCount; ++i) {
      // A zone from sector 1000 with 500 sectors gets its point at 1250.
      store.Points[i] = {f.Zones[i].Start + f.Zones[i].Sectors / 2, f.Zones[i].KilobytesPerSecond()};
    }
    c.PointCount = f.ZoneCount;
  }
  c.Unreadable = store.Spans;
  c.UnreadableCount = CopySpans(f, RangeKind::kUnreadable, store.Spans);
  // The second list starts right after the first, so UnreadableCount must be set before this.
  c.NotRead = store.Spans + c.UnreadableCount;
  c.NotReadCount = CopySpans(f, RangeKind::kNotRead, store.Spans + c.UnreadableCount);
}

Text RotationOf(const DriveFigures& f) {
  Text t;
  AppendRotation(t, f);
  return t;
}

void Note(Panel& p, const Text& t) {
  // Notes past kPanelNotes are dropped silently, so the order of the calls decides which ones
  // stay.
  if (p.NoteCount < kPanelNotes) p.Notes[p.NoteCount++] = t;
}

void BurstNote(Text& t, const BurstFigure& b) {
  if (b.State == BurstState::kMeasured) {
    t.AppendNumber(b.KilobytesPerSecond()).Append(" kB/s");
  } else {
    t.Append(b.State == BurstState::kCutShort ? "- (cut short)" : "-");
  }
}

void FillPanel(const DriveEntry& e, CurveStore& store, Panel& p) {
  const DriveFigures& f = e.Figures;
  p.Title = TitleOf(e.Id);
  p.Medium = MediumOf(e.Id);
  // A drive that was not tested has no capacity in its figures, and the identity's then gives the
  // panel its scale.
  p.Capacity = f.Capacity != 0 ? f.Capacity : e.Id.Capacity;
  p.OneXBytesPerSecond = OneXBytesPerSecond(f.Family);
  p.CurveCount = 1;
  FillCurve(e, "", store, p.Curves[0]);
  p.AccessNote = f.Access == AccessState::kTooSmall ? "none: the disc is too small" : "not reached";
  if (Ran(e) && (f.Access == AccessState::kMeasured || f.Access == AccessState::kCutShort)) {
    // kLabels must keep the same order as kinds, since one index serves both.
    const AccessFigure* kinds[kPanelAccess] = {&f.Random, &f.ThirdStroke, &f.FullStroke};
    static const char* const kLabels[kPanelAccess] = {"random", "1/3 stroke", "full stroke"};
    p.AccessCount = kPanelAccess;
    for (uint8_t i = 0; i < kPanelAccess; ++i) {
      // To the hundredth of a millisecond the document keeps, so that its picture is the same;
      // an access takes well under the 71 minutes that 32 bits of microseconds hold.
      p.Access[i] = {kLabels[i], kinds[i]->Count, static_cast<uint32_t>(DivideRounded(kinds[i]->AverageMicroseconds(), 10) * 10),
                     static_cast<uint32_t>(DivideRounded(kinds[i]->WorstMicroseconds, 10) * 10)};
    }
  }
  if (Ran(e)) {
    Note(p, Text("rotation: ").Append(RotationOf(f)));
    Text t("first access: ");
    if (f.FirstAccessDone) AppendMilliseconds(t, f.FirstAccessMicroseconds); else t.Append("-");
    Note(p, t);
    t = "burst rate: ";
    BurstNote(t, f.Burst);
    Note(p, t);
    if (f.ProcessorKnown) {
      t = "CPU use: ";
      AppendFixed(t, f.ProcessorPermille(), 1);
      Note(p, t.Append(" %"));
    }
    t = "read ";
    t.AppendNumber(f.SectorsRead).Append(" of ").AppendNumber(f.PlannedSectors).Append(" sectors, ");
    Note(p, t.AppendNumber(f.Sectors(RangeKind::kUnreadable)).Append(" unreadable"));
  }
  // Stands outside the test above, so a drive that did not run gets this note alone.
  Text result("result: ");
  AppendResult(result, e);
  Note(p, result);
}

// "random: 12.34 / 12.50 ms" for a pair of access figures, "-" for one without a read.
Text AccessPair(const char* label, const AccessFigure& a, const AccessFigure& b) {
  Text t(label);
  t.Append(": ");
  const AccessFigure* both[] = {&a, &b};
  for (const AccessFigure* x : both) {
    // The first figure is known by its address, so a and b must be two separate objects for the
    // slash to appear.
    if (x != &a) t.Append(" / ");
    if (x->Count == 0) {
      t.AppendChar('-');
    } else {
      // Tenths of a hundredth are rounded off: 12344 microseconds become 1234, shown as "12.34".
      AppendFixed(t, DivideRounded(x->AverageMicroseconds(), 10), 2);
    }
  }
  return t.Append(" ms");
}

void FillPair(const DriveEntry& a, const DriveEntry& b, const char* label_a, const char* label_b, CurveStore* store,
              Panel& p) {
  p.Title = Text("A: ").Append(TitleOf(a.Id));
  p.Medium = Text("B: ").Append(TitleOf(b.Id));
  // The larger disc sets the scale, so both curves fit in one plot.
  p.Capacity = a.Figures.Capacity > b.Figures.Capacity ? a.Figures.Capacity : b.Figures.Capacity;
  // The panel holds a single 1x speed, taken from the first drive's family.
  p.OneXBytesPerSecond = OneXBytesPerSecond(a.Figures.Family);
  p.CurveCount = 2;
  // Each curve needs its own store, or the second would overwrite the points the first refers to.
  FillCurve(a, label_a, store[0], p.Curves[0]);
  FillCurve(b, label_b, store[1], p.Curves[1]);
  p.Curves[0].Tag = "A";
  p.Curves[1].Tag = "B";
  const DriveFigures& fa = a.Figures;
  const DriveFigures& fb = b.Figures;
  Note(p, Text("rotation: ").Append(RotationOf(fa)).Append(" / ").Append(RotationOf(fb)));
  Note(p, AccessPair("random", fa.Random, fb.Random));
  Note(p, AccessPair("1/3 stroke", fa.ThirdStroke, fb.ThirdStroke));
  Note(p, AccessPair("full stroke", fa.FullStroke, fb.FullStroke));
  Text t("burst rate: ");
  BurstNote(t, fa.Burst);
  t.Append(" / ");
  BurstNote(t, fb.Burst);
  Note(p, t);
  t = "unreadable: ";
  t.AppendNumber(fa.Sectors(RangeKind::kUnreadable)).Append(" / ").AppendNumber(fb.Sectors(RangeKind::kUnreadable));
  Note(p, t.Append(" sectors"));
}

}  // namespace

PictureHead HeadOf(const RunFacts& facts) {
  PictureHead head;
  head.Title = facts.Program;
  head.Title.AppendChar(' ').Append(facts.Version);
  head.System = facts.Kernel;
  head.Date = facts.Date;
  return head;
}

void DrawRun(Sink& out, const PictureHead& head, const DriveEntry* entries, uint8_t count) {
  StartPicture(out, head, count);
  for (uint8_t i = 0; i < count; ++i) {
    // A fresh store and panel for each drive, so nothing of the one before is left in the next.
    CurveStore store;
    Panel p;
    FillPanel(entries[i], store, p);
    PutPanel(out, p, i);
  }
  EndPicture(out);
}

void DrawComparison(Sink& out, const PictureHead& head, const DriveEntry* const* a, const DriveEntry* const* b,
                    uint8_t pairs, const char* label_a, const char* label_b) {
  StartPicture(out, head, pairs);
  // Both arrays must hold at least pairs entries, none of them null, as each is dereferenced.
  for (uint8_t i = 0; i < pairs; ++i) {
    CurveStore store[2];
    Panel p;
    FillPair(*a[i], *b[i], label_a, label_b, store, p);
    PutPanel(out, p, i);
  }
  EndPicture(out);
}

}  // namespace korvo::drive
