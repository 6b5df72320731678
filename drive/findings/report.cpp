/*
 * Writes one drive's findings as lines of text: WriteReport puts the identity first, then the
 * figures if the test ran, then the result and a blank line. A line is as a rule built in one
 * Text, opened by Labelled so that the values share a column, and ended by PutLine, which makes it
 * printable. Nothing is kept between calls, so the order of the Put functions is the order of the
 * report. The figures come from the entry; the code here chooses what to show, and puts a dash or
 * a reason where one is lacking.
 */
#include "drive/findings/report.h"

#include "base/utf8.h"
#include "drive/record/format.h"
#include "drive/record/identity_words.h"
#include "drive/record/rounding.h"

namespace korvo::drive {

const SparkGlyphs kUtf8Glyphs = {
    {"\xe2\x96\x81", "\xe2\x96\x82", "\xe2\x96\x83", "\xe2\x96\x84", "\xe2\x96\x85",
     "\xe2\x96\x86", "\xe2\x96\x87", "\xe2\x96\x88"},
    " "};

namespace {

// Values start after 19 characters, two of indent and these 17. The longest label here, "drive's
// maximum", has 15 and so keeps two blanks; a label of 17 or more would run straight into its
// value.
constexpr uint8_t kLabelWidth = 17;
constexpr uint8_t kScanRows = 8;

void PutLine(Sink& out, const Text& t) {
  // Printable works on the finished line, so names from outside are covered whichever function
  // appended them. Bytes handed straight to out.Put skip this step, so such text must be the
  // program's own.
  Text shown = Printable(t);
  out.Put(shown.Data(), shown.Length());
  out.Put("\n", 1);
}

// "  label            " ready for the value.
Text Labelled(const char* label) {
  Text t("  ");
  t.Append(label);
  while (t.Length() < kLabelWidth + 2) t.AppendChar(' ');
  return t;
}

// Items joined by ", ", a line carried on under the label where it would pass 78 columns.
class ListLine {
 public:
  ListLine(Sink& out, const char* label) : out_(out), line_(Labelled(label)) {}
  void Add(const char* item, const char* joint = ", ") {
    Text piece;
    // The joint goes before an item, not after it, so the list needs no trimming at its end.
    if (count_++ != 0) piece.Append(joint);
    piece.Append(item);
    // With 70 characters on the line, ", DVD-RAM" makes 79: the comma stays behind and "DVD-RAM"
    // opens the next line. The second test lets the first item on a line stay however long it is,
    // or a line with nothing but its label would go out.
    if (line_.Length() + piece.Length() > 78 && line_.Length() > kLabelWidth + 2) {
      // The joint's mark stays at the end of the line, the item starts the next.
      while (*joint != 0 && *joint != ' ') line_.AppendChar(static_cast<uint8_t>(*joint++));
      PutLine(out_, line_);
      line_ = Labelled("");
      // piece still holds the joint, and the new line must begin with the bare item.
      piece = item;
    }
    line_.Append(piece);
  }
  // Counts items over the whole list, not on the current line, so a wrap does not make the list
  // empty again.
  bool Empty() const { return count_ == 0; }
  // The last line waits in line_ until this is called; no destructor puts it out.
  void End() { PutLine(out_, line_); }

 private:
  Sink& out_;
  Text line_;
  uint8_t count_ = 0;
};

void PutShort(Sink& out, const char* label, const char* value) {
  Text t = Labelled(label);
  t.Append(value);
  PutLine(out, t);
}

// A speed the drive states, in kB/s and as a multiple of the medium's 1x where it is known.
void AppendStatedSpeed(Text& t, const Identity& id, uint32_t kilobytes) {
  t.AppendNumber(kilobytes).Append(" kB/s");
  MediumFamily f = KindOfMedium(id).Family;
  // Without a known family there is no 1x to compare with, so the kB/s stand alone.
  if (f == MediumFamily::kUnknown) return;
  t.Append(" (");
  AppendTimes(t, StatedTimesOneXHundredths(kilobytes, f));
  t.Append(" ").Append(FamilyName(f)).AppendChar(')');
}

void PutDesignator(Sink& out, const Identity& id) {
  if (id.Designator.Empty()) return;
  Text t = Labelled("identifier");
  t.Append(id.Designator.Bytes);
  const char* type = DesignatorTypeName(id.DesignatorType);
  if (type != nullptr) t.Append(" (").Append(type).AppendChar(')');
  PutLine(out, t);
}

// Each profile's name once: some share one (DVD-RW sequential and restricted overwrite).
void PutProfiles(Sink& out, const Identity& id) {
  if (id.ProfileCount == 0) return;
  ListLine line(out, "profiles");
  for (uint8_t i = 0; i < id.ProfileCount; ++i) {
    MediumKind kind = KindOfProfile(id.Profiles[i]);
    bool repeated = false;
    // Names are compared as pointers, so profiles that share a name must get the same string from
    // KindOfProfile. Unknown profiles skip the comparison, and each is shown by its number.
    for (uint8_t j = 0; j < i && kind.Family != MediumFamily::kUnknown; ++j) {
      repeated = repeated || KindOfProfile(id.Profiles[j]).Name == kind.Name;
    }
    if (repeated) continue;
    if (kind.Family != MediumFamily::kUnknown) {
      line.Add(kind.Name);
      continue;
    }
    static const char kHex[] = "0123456789ABCDEF";
    // Four hex digits and an "h": 0x0010 gives "0010h". The top digit is not masked, so a profile
    // must fit in 16 bits to stay inside kHex.
    char number[6] = {kHex[id.Profiles[i] >> 12], kHex[(id.Profiles[i] >> 8) & 15], kHex[(id.Profiles[i] >> 4) & 15],
                      kHex[id.Profiles[i] & 15], 'h', 0};
    line.Add(number);
  }
  line.End();
}

// What the drive can of one group, then what it cannot: "CD-R, DVD-ROM; not DVD-RAM".
void PutAbilities(Sink& out, const Identity& id, AbilityGroup group, const char* label) {
  ListLine line(out, label);
  if (group == AbilityGroup::kMechanism && LoadingName(id.Mechanism) != nullptr) line.Add(LoadingName(id.Mechanism));
  for (const AbilityName& a : kAbilityNames) {
    // An ability whose known bit is clear is left out of both passes, so that silence is not
    // reported as "cannot".
    if (a.Group != group || (id.AbilitiesKnown & a.Bit) == 0) continue;
    if ((id.Abilities & a.Bit) != 0) {
      line.Add(a.Words);
    } else if (a.Otherwise != nullptr) {
      // A clear bit with a word of its own is a state, not a lack, so it is listed here and the
      // second pass skips it.
      line.Add(a.Otherwise);
    }
  }
  bool first = true;
  for (const AbilityName& a : kAbilityNames) {
    if (a.Group != group || (id.AbilitiesKnown & a.Bit) == 0 || (id.Abilities & a.Bit) != 0) continue;
    if (a.Otherwise != nullptr) continue;
    if (first) {
      // Keeps "not" from opening the list: a group whose one known ability is a missing DVD-RAM
      // reads "none; not DVD-RAM". The later missing ones follow with a plain comma under the same
      // "not".
      if (line.Empty()) line.Add("none");
      Text not_one("not ");
      line.Add(not_one.Append(a.Words).CStr(), "; ");
      first = false;
    } else {
      line.Add(a.Words);
    }
  }
  // A group of which nothing is known gets no line at all.
  if (!line.Empty()) line.End();
}

// "12 tracks (1-11 audio, 12 data), 2 sessions, lead-out at sector 254000".
void PutContents(Sink& out, const TableOfContents& toc) {
  if (!toc.Known) return;
  Text t = Labelled("contents");
  uint8_t count = toc.Count();
  t.AppendNumber(count).Append(count == 1 ? " track (" : " tracks (");
  for (uint8_t i = 0; i < count;) {
    const char* kind = TrackKind(toc.TrackControl[i]);
    // j runs to the last track of the same kind, compared by pointer, which needs TrackKind to
    // return one string per kind. Eleven audio tracks and a data track from track 1 give i 0 and j
    // 10, "1-11 audio", then i 11, "12 data".
    uint8_t j = i;
    while (j + 1 < count && TrackKind(toc.TrackControl[j + 1]) == kind) ++j;
    if (i != 0) t.Append(", ");
    // A single track needs no number: "1 track (data)".
    if (count != 1) {
      t.AppendNumber(toc.FirstTrack + i);
      if (j != i) t.AppendChar('-').AppendNumber(toc.FirstTrack + j);
      t.AppendChar(' ');
    }
    t.Append(kind);
    i = static_cast<uint8_t>(j + 1);
  }
  t.Append("), ");
  // Zero sessions means the number is not known here, so the words are left out.
  if (toc.Sessions != 0) t.AppendNumber(toc.Sessions).Append(toc.Sessions == 1 ? " session, " : " sessions, ");
  t.Append("lead-out at sector ").AppendNumber(toc.LeadOut);
  PutLine(out, t);
}

void PutIdentity(Sink& out, const DriveEntry& e) {
  const Identity& id = e.Id;
  PutLine(out, DeviceAndProduct(id));
  if (!id.Driver.Empty()) PutShort(out, "driver", id.Driver.CStr());
  PutShort(out, "state", StateName(id.State));
  if (!id.Label.Empty()) PutShort(out, "volume label", id.Label.CStr());
  if (!id.Serial.Empty()) PutShort(out, "serial number", id.Serial.Bytes);
  PutDesignator(out, id);
  PutProfiles(out, id);
  PutAbilities(out, id, AbilityGroup::kReads, "reads");
  PutAbilities(out, id, AbilityGroup::kAudio, "audio");
  PutAbilities(out, id, AbilityGroup::kMechanism, "mechanism");
  if (id.HasProfile || id.HasCapacity) {
    Text t = Labelled("medium");
    AppendMedium(t, id, "unknown");
    PutLine(out, t);
  }
  PutContents(out, id.Toc);
  if (id.HasCapabilities) {
    Text t = Labelled("drive's maximum");
    AppendStatedSpeed(t, id, id.MaxReadKilobytes);
    t.Append(", buffer ").AppendNumber(id.BufferKib).Append(" KiB");
    PutLine(out, t);
    // A current speed of zero is taken as not stated and gets no line.
    if (id.CurrentReadKilobytes != 0) {
      t = Labelled("current speed");
      AppendStatedSpeed(t, id, id.CurrentReadKilobytes);
      PutLine(out, t);
    }
  }
}

// A speed row's figures: kB/s and times 1x, or dashes.
void PutSpeed(Text& t, uint64_t sectors, uint64_t microseconds, MediumFamily family) {
  Text v;
  // Zero time stands for no timing, which also keeps a division by zero out. The second column
  // needs the family as well, so it can be a dash beside a real kB/s figure.
  if (microseconds != 0) v.AppendNumber(KilobytesPerSecond(sectors, microseconds));
  else v.Append("-");
  PadLeft(t, v, 9);
  v.Clear();
  if (microseconds != 0 && family != MediumFamily::kUnknown) {
    AppendTimes(v, TimesOneX(sectors, microseconds, family));
  } else {
    v.Append("-");
  }
  PadLeft(t, v, 10);
}

void PutZones(Sink& out, const DriveFigures& f) {
  Text t = Labelled("speed");
  // The heading's columns are 4, 14, 9 and 10 characters wide, and match the PadLeft widths below
  // and in PutSpeed. Change them together, and the scan's heading with them.
  t.Append("zone  first sector     kB/s  times 1x");
  PutLine(out, t);
  for (uint8_t i = 0; i < f.ZoneCount; ++i) {
    const ZoneFigure& z = f.Zones[i];
    t = Labelled("");
    Text v;
    v.AppendNumber(i + 1u);
    PadLeft(t, v, 4);
    v.Clear();
    v.AppendNumber(z.Start);
    PadLeft(t, v, 14);
    bool timed = z.State == Timing::kTimed;
    // An untimed zone passes zero time to get dashes in both columns, and its state follows in
    // words.
    PutSpeed(t, z.Sectors, timed ? z.Microseconds : 0, f.Family);
    if (!timed) t.Append("  ").Append(TimingName(z.State));
    if (z.Unreadable != 0) t.Append(", ").AppendNumber(z.Unreadable).Append(" unreadable");
    // A zone whose state is kNotRead has already said so, and a count would only repeat it.
    if (z.NotRead != 0 && z.State != Timing::kNotRead) t.Append(", ").AppendNumber(z.NotRead).Append(" not read");
    PutLine(out, t);
  }
}

// The scan's speed in eighths of the disc, each its timed samples' sectors over their time.
void PutScan(Sink& out, const DriveFigures& f) {
  Text t = Labelled("scan");
  if (f.ReadMicroseconds == 0) {
    t.Append("not reached");  // the test ended at its first access
  } else {
    t.AppendNumber(f.PassSectors);
    if (f.PassSectors != f.PlannedSectors) t.Append(" of ").AppendNumber(f.PlannedSectors);
    t.Append(" sectors in ");
    AppendSeconds(t, f.ReadMicroseconds);
    t.Append(", ").AppendNumber(f.Samples.Count).Append(f.Samples.Count == 1 ? " sample" : " samples");
  }
  PutLine(out, t);
  t = Labelled("speed");
  t.Append("part  first sector     kB/s  times 1x");
  PutLine(out, t);
  // Fewer than eight samples get a row each, and none at all gives no rows, so the divisions by
  // rows below are not reached with zero.
  uint16_t rows = f.Samples.Count < kScanRows ? f.Samples.Count : kScanRows;
  for (uint16_t row = 0; row < rows; ++row) {
    // Each row ends where the next begins, so no sample is lost or counted twice. Ten samples in
    // eight rows: row 3 takes 30/8 = 3 up to 40/8 = 5, samples 3 and 4, while row 0 takes sample 0
    // alone.
    uint16_t from = static_cast<uint16_t>(uint32_t{f.Samples.Count} * row / rows);
    uint16_t to = static_cast<uint16_t>(uint32_t{f.Samples.Count} * (row + 1) / rows);
    uint64_t sectors = 0;
    uint64_t microseconds = 0;
    f.TimedSamples(from, to, sectors, microseconds);
    t = Labelled("");
    Text v;
    v.AppendNumber(row + 1u);
    PadLeft(t, v, 4);
    v.Clear();
    v.AppendNumber(SampleStart(f.Samples, from));
    PadLeft(t, v, 14);
    PutSpeed(t, sectors, microseconds, f.Family);
    PutLine(out, t);
  }
}

void PutCurve(Sink& out, const DriveFigures& f, const SparkGlyphs& glyphs) {
  Text t = Labelled("curve");
  // Goes to the sink without PutLine, which would end the line before the bars. The rotation's
  // PutLine further down ends it.
  out.Put(t.Data(), t.Length());
  PutSparkline(out, f, glyphs);
  t = "  ";
  AppendRotation(t, f);
  PutLine(out, t);
}

void PutAccess(Sink& out, const char* label, const AccessFigure& a) {
  Text t = Labelled(label);
  if (a.Count == 0) {
    t.AppendChar('-');
  } else {
    t.AppendNumber(a.Count).Append(a.Count == 1 ? " read, average " : " reads, average ");
    AppendMilliseconds(t, a.AverageMicroseconds());
    t.Append(", worst ");
    AppendMilliseconds(t, a.WorstMicroseconds);
  }
  PutLine(out, t);
}

void PutAccessTimes(Sink& out, const DriveFigures& f) {
  // A test cut short during the accesses passes on to the three lines, where a kind without a read
  // shows a dash.
  if (f.Access == AccessState::kTooSmall || f.Access == AccessState::kNotReached) {
    Text t = Labelled("access times");
    t.Append(f.Access == AccessState::kTooSmall ? "none: the disc is too small to move past the drive's cache"
                                                : "not reached");
    PutLine(out, t);
    return;
  }
  PutAccess(out, "random access", f.Random);
  PutAccess(out, "1/3 stroke", f.ThirdStroke);
  PutAccess(out, "full stroke", f.FullStroke);
}

// The same request again and again, and the processor's share of the reading pass.
void PutBurstAndProcessor(Sink& out, const DriveFigures& f) {
  const BurstFigure& b = f.Burst;
  Text t = Labelled("burst rate");
  if (b.State == BurstState::kMeasured) {
    // A sector holds 2 KiB, so a request of 16 sectors is given as 32 KiB.
    t.AppendNumber(b.KilobytesPerSecond()).Append(" kB/s, ").AppendNumber(b.Sectors * 2u).Append(" KiB at sector ");
    t.AppendNumber(b.Start).Append(" read ").AppendNumber(b.Reads).Append(b.Reads == 1 ? " time" : " times");
  } else if (b.State == BurstState::kFailed) {
    t.Append("not measured: no request of the disc's start read whole");
  } else if (b.State == BurstState::kCutShort) {
    t.Append("not measured: cut short after ").AppendNumber(b.Reads).Append(" of at least ");
    t.AppendNumber(kBurstLeastReads).Append(" reads");
  } else {
    t.Append("-");
  }
  PutLine(out, t);
  if (!f.ProcessorKnown) return;
  t = Labelled("CPU use");
  // Permille with one decimal reads as percent: 125 becomes "12.5".
  AppendFixed(t, f.ProcessorPermille(), 1);
  t.Append(" % of the time reading");
  PutLine(out, t);
}

// "10000-10999" for a range, "3000" for one sector.
Text RangeText(const SectorRange& r) {
  Text t;
  t.AppendNumber(r.First);
  if (r.Count > 1) t.AppendChar('-').AppendNumber(r.Last());
  return t;
}

// PutRanges compares the returned pointers, not the words, so each reason must stay a single
// string.
const char* Reason(const SectorRange& r) {
  return r.State == SectorState::kUntried ? " (not tried)" : " (in failed reads)";
}

// label: "N sectors in K ranges: " and every range, wrapped within 78 columns; for the not
// read, why each was not read, once for all when they share it.
void PutRanges(Sink& out, const char* label, const DriveFigures& f, RangeKind kind) {
  bool reasons = kind == RangeKind::kNotRead;
  SectorRange r;
  SectorRange first;
  bool shared = true;
  uint32_t at = 0;
  // The result is not checked: callers must have seen at least one sector of this kind, and ranges
  // starts at 1 for this one.
  f.NextRange(kind, at, first);
  uint32_t ranges = 1;
  // The first walk counts the ranges and settles whether one reason fits all, since both stand
  // ahead of the list. at is NextRange's cursor, and is set back to 0 for the second walk.
  for (; f.NextRange(kind, at, r); ++ranges) shared = shared && Reason(r) == Reason(first);
  uint32_t sectors = f.Sectors(kind);
  Text t = Labelled(label);
  t.AppendNumber(sectors).Append(sectors == 1 ? " sector" : " sectors");
  if (ranges > 1) t.Append(" in ").AppendNumber(ranges).Append(" ranges");
  if (reasons && shared) t.Append(Reason(first));
  t.AppendChar(':');
  at = 0;
  for (uint32_t i = 0; f.NextRange(kind, at, r); ++i) {
    Text item = RangeText(r);
    if (reasons && !shared) item.Append(Reason(r));
    // The 2 is for ", ". A range that does not fit goes to a line of its own, and the comma left
    // behind closes the one before it; ahead of the first range the colon already ends the line.
    if (t.Length() + 2 + item.Length() > 78) {
      if (i != 0) t.AppendChar(',');
      PutLine(out, t);
      t = Labelled("");
    } else {
      t.Append(i == 0 ? " " : ", ");
    }
    t.Append(item);
  }
  PutLine(out, t);
}

// How much was read, and in zones how to read it all; what could not be read.
void PutCoverage(Sink& out, const DriveFigures& f, const char* scan_option) {
  // Zones that cover the full capacity count as the whole disc too, so the report then does not
  // point to the scan option.
  bool whole = f.Scan || f.PlannedSectors == f.Capacity;
  Text t = Labelled("read");
  t.AppendNumber(f.SectorsRead).Append(" of ").AppendNumber(f.PlannedSectors).Append(" sectors");
  if (whole) {
    t.Append(", the whole disc");
    if (f.ReadBefore != 0) t.Append("; ").AppendNumber(f.ReadBefore).Append(" of them in earlier runs");
  } else {
    uint16_t reached = f.SpansReached();
    t.Append(" in ");
    if (reached != f.ZoneCount) t.AppendNumber(reached).Append(" of ");
    t.AppendNumber(f.ZoneCount).Append(f.ZoneCount == 1 ? " zone (" : " zones (");
    t.Append(scan_option).Append(" reads all ").AppendNumber(f.Capacity).AppendChar(')');
  }
  PutLine(out, t);
  if (f.Sectors(RangeKind::kUnreadable) == 0) {
    t = Labelled("unreadable");
    t.Append("none");
    // "none" is a finding about what was read, so a partial reading names its amount.
    if (!whole || f.SectorsRead != f.PlannedSectors) {
      t.Append(" in the ");
      AppendMebibytes(t, f.SectorsRead);
      t.Append(" read");
    }
    PutLine(out, t);
  } else {
    PutRanges(out, "unreadable", f, RangeKind::kUnreadable);
  }
  if (f.Sectors(RangeKind::kNotRead) != 0) PutRanges(out, "not read", f, RangeKind::kNotRead);
  if (f.Map.Coarsened()) {
    PutLine(out, Labelled("").Append("(damaged in too many places: ranges still to read that touched were joined)"));
  }
}

void PutFigures(Sink& out, const DriveFigures& f, const ReportStyle& style) {
  Text t = Labelled("first access");
  if (f.FirstAccessDone) {
    AppendMilliseconds(t, f.FirstAccessMicroseconds);
    t.Append(" (spin-up included)");
  } else {
    t.Append("-");
  }
  PutLine(out, t);
  if (f.Scan) {
    PutScan(out, f);
  } else if (f.ZoneCount != 0) {
    PutZones(out, f);
  }
  // style.Glyphs is dereferenced here, so it must not be null for a drive with zones or samples.
  if (f.ZoneCount != 0 || f.Samples.Count != 0) PutCurve(out, f, *style.Glyphs);
  PutAccessTimes(out, f);
  PutBurstAndProcessor(out, f);
  PutCoverage(out, f, style.ScanOption);
}

}  // namespace

Text ReportLabel(const char* label) { return Labelled(label); }

void PadLeft(Text& t, const Text& value, uint8_t width) {
  // A value wider than the column is put whole and pushes the rest to the right; nothing is cut.
  for (uint16_t i = value.Length(); i < width; ++i) t.AppendChar(' ');
  t.Append(value);
}

void AppendRotation(Text& t, const DriveFigures& f) {
  t.Append(f.RotationWord());
  // Without a verdict the word gives the reason, and a ratio beside it would suggest one.
  if (!IsVerdict(f.InferredRotation())) return;
  t.Append(", outer/inner ");
  AppendFixed(t, f.OuterToInner(), 2);
}

void PutReportLine(Sink& out, const Text& line) { PutLine(out, line); }

void PutSparkline(Sink& out, const DriveFigures& f, const SparkGlyphs& glyphs) {
  // BarSpeeds is not told the size, so it must not give more than kScanSamples bars.
  uint32_t speeds[kScanSamples];
  uint8_t levels[kScanSamples];
  uint16_t n = f.BarSpeeds(speeds);
  SparkLevels(speeds, n, levels);
  // kNoLevel is no index into Bars, so it has to be tested first.
  for (uint16_t i = 0; i < n; ++i) PutString(out, levels[i] == kNoLevel ? glyphs.Missing : glyphs.Bars[levels[i]]);
}

void WriteReport(Sink& out, const DriveEntry& e, const ReportStyle& style) {
  PutIdentity(out, e);
  // An entry that did not run still gets its identity and its result.
  if (Ran(e)) PutFigures(out, e.Figures, style);
  Text t = Labelled("result");
  AppendResult(t, e);
  PutLine(out, t);
  out.Put("\n", 1);
}

}  // namespace korvo::drive
