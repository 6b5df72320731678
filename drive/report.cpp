/*
 * Writes one drive's record in two forms, as lines of text for a terminal and as members of a JSON
 * document. Both take identity, figures and outcome from the same DriveEntry, and both leave the
 * figures out unless the test ran. Text lines are built in a Text and go through PutLine, which
 * replaces control bytes; the sparkline alone is drawn by a routine that both forms share. The
 * JSON is written in three steps, start, each drive and end, because the start leaves an object
 * and an array open. NoteEnding turns how a test ended into the result and note that both forms
 * print.
 */
#include "drive/report.h"

#include "drive/format.h"
#include "drive/rounding.h"

namespace korvo::drive {

// One entry for each spark level, lowest first, then the glyph for a zone without a level. That
// one is a space, so the zones after it keep their columns.
const SparkGlyphs kUtf8Glyphs = {
    {"\xe2\x96\x81", "\xe2\x96\x82", "\xe2\x96\x83", "\xe2\x96\x84", "\xe2\x96\x85",
     "\xe2\x96\x86", "\xe2\x96\x87", "\xe2\x96\x88"},
    " "};

namespace {

// With the indent of two, values start after 19 columns. A longer label would run straight into
// its value.
constexpr uint8_t kLabelWidth = 17;

// Lengths of a UTF-8 sequence by its first byte: 0 for a byte that cannot start one.
uint8_t SequenceLength(uint8_t c) {
  if (c < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII; above 0xF4 a
  // sequence would pass the last code point, U+10FFFF.
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

// Names come from the command line, the kernel and the drive: a control byte among them would
// drive the terminal (a newline would start a line of its own). C0 and DEL, and the C1 controls
// as raw bytes or encoded in UTF-8, show as '?'; every other byte stays as it is.
Text Shown(const Text& t) {
  Text shown;
  for (uint16_t i = 0; i < t.Length(); ++i) {
    uint8_t c = t[i];
    uint8_t n = SequenceLength(c);
    // In UTF-8 the C1 controls U+0080 to U+009F are 0xC2 followed by 0x80 to 0x9F. The length is
    // checked before the second byte is read.
    bool c1 = c == 0xC2 && i + 1 < t.Length() && t[i + 1] >= 0x80 && t[i + 1] <= 0x9F;
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c1) {
      shown.AppendChar('?');
      // Skips the second byte, so that an encoded control shows as one '?' and not two.
      if (c1) ++i;
      continue;
    }
    // A whole sequence passes at once, so that its continuation bytes are not taken for C1.
    uint16_t whole = 1;
    while (n > 1 && whole < n && i + whole < t.Length() && (t[i + whole] & 0xC0) == 0x80) ++whole;
    // A sequence cut short passes only its first byte, and the rest are judged one by one. For E2
    // 9B 41, whole stops at 2 of 3, so E2 is copied, 9B becomes '?' and 41 stays 'A'.
    if (whole != n) whole = 1;
    for (uint16_t k = 0; k < whole; ++k) shown.AppendChar(t[i + k]);
    // One less than the bytes copied, as the loop adds the last step itself.
    i = static_cast<uint16_t>(i + whole - 1);
  }
  return shown;
}

// The newline is written apart from the text, since Shown would turn it into '?'. Callers
// therefore pass a line without its ending.
void PutLine(Sink& out, const Text& t) {
  Text shown = Shown(t);
  out.Put(shown.Data(), shown.Length());
  out.Put("\n", 1);
}

// "  label            " ready for the value.
Text Labelled(const char* label) {
  Text t("  ");
  t.Append(label);
  while (t.Length() < kLabelWidth + 2) t.AppendChar(' ');
  // An empty label gives 19 spaces, which is how continuation lines and table rows line up under
  // the values.
  return t;
}

// A value wider than its column is written whole and pushes the rest of the row to the right;
// nothing is cut.
void PadLeft(Text& t, const Text& value, uint8_t width) {
  for (uint16_t i = value.Length(); i < width; ++i) t.AppendChar(' ');
  t.Append(value);
}

// Items joined by ", ", a line carried on under the label where it would pass 78 columns.
class ListLine {
 public:
  // Nothing is written until a line fills up or End is called, so a list that stays empty can be
  // dropped without a trace.
  ListLine(Sink& out, const char* label) : out_(out), line_(Labelled(label)) {}
  void Add(const char* item, const char* joint = ", ") {
    Text piece;
    if (count_++ != 0) piece.Append(joint);
    piece.Append(item);
    // The second condition keeps an item too long for any line from leaving a bare label above it:
    // on a line that holds no item yet, it goes in whatever its length.
    if (line_.Length() + piece.Length() > 78 && line_.Length() > kLabelWidth + 2) {
      // The joint's mark stays at the end of the line, the item starts the next.
      while (*joint != 0 && *joint != ' ') line_.AppendChar(static_cast<uint8_t>(*joint++));
      PutLine(out_, line_);
      line_ = Labelled("");
      // Drops the joint: its mark has already gone to the line above, and its space would indent
      // the item.
      piece = item;
    }
    line_.Append(piece);
  }
  bool Empty() const { return count_ == 0; }
  // Must be called once after the last Add, or the line still being filled is lost.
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
  MediumFamily f = id.HasProfile ? KindOfProfile(id.Profile).Family : MediumFamily::kUnknown;
  // With no current profile, or one outside the known families, there is no 1x to compare with,
  // and the kB/s stand alone.
  if (f == MediumFamily::kUnknown) return;
  t.Append(" (");
  AppendTimes(t, TimesOneXHundredths(uint64_t{kilobytes} * 1000, f));
  t.Append(" ").Append(FamilyName(f)).AppendChar(')');
}

void PutDesignator(Sink& out, const Identity& id) {
  if (id.Designator.Empty()) return;
  Text t = Labelled("identifier");
  t.Append(id.Designator.Bytes);
  // A type without a name leaves out the brackets; the identifier itself is still shown.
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
    // Profiles of unknown family skip this check: numbers outside the table all carry the name
    // "unknown", and they are told apart by their number below.
    for (uint8_t j = 0; j < i && kind.Family != MediumFamily::kUnknown; ++j) {
      repeated = repeated || KindOfProfile(id.Profiles[j]).Name == kind.Name;
    }
    if (repeated) continue;
    if (kind.Family != MediumFamily::kUnknown) {
      line.Add(kind.Name);
      continue;
    }
    static const char kHex[] = "0123456789ABCDEF";
    // Four hex digits from the highest down, an 'h' and the closing zero: 0x0050 becomes "0050h".
    char number[6] = {kHex[id.Profiles[i] >> 12], kHex[(id.Profiles[i] >> 8) & 15], kHex[(id.Profiles[i] >> 4) & 15],
                      kHex[id.Profiles[i] & 15], 'h', 0};
    line.Add(number);
  }
  line.End();
}

// What the drive can of one group, then what it cannot: "CD-R, DVD-ROM; not DVD-RAM".
void PutAbilities(Sink& out, const Identity& id, AbilityGroup group, const char* label) {
  // Two passes over the same table: the first adds what the drive has, the second what it lacks.
  // An ability whose bit is not set in AbilitiesKnown appears in neither, so that silence is not
  // reported as a lack.
  ListLine line(out, label);
  if (group == AbilityGroup::kMechanism && LoadingName(id.Mechanism) != nullptr) line.Add(LoadingName(id.Mechanism));
  for (const AbilityName& a : kAbilityNames) {
    if (a.Group != group || (id.AbilitiesKnown & a.Bit) == 0) continue;
    if ((id.Abilities & a.Bit) != 0) {
      line.Add(a.Words);
    } else if (a.Otherwise != nullptr) {
      // Some abilities have words for their absence. Those read as statements of their own and
      // belong in the first pass; the second skips them.
      line.Add(a.Otherwise);
    }
  }
  bool first = true;
  for (const AbilityName& a : kAbilityNames) {
    if (a.Group != group || (id.AbilitiesKnown & a.Bit) == 0 || (id.Abilities & a.Bit) != 0) continue;
    if (a.Otherwise != nullptr) continue;
    if (first) {
      // Gives "not" something to follow: a drive with none of the group's abilities reads "none;
      // not DVD-RAM".
      if (line.Empty()) line.Add("none");
      Text not_one("not ");
      // Only the first lack carries "not " and the semicolon. Later ones follow with commas and
      // are read under the same "not", as in "CD-R; not DVD-RAM, BD-R".
      line.Add(not_one.Append(a.Words).CStr(), "; ");
      first = false;
    } else {
      line.Add(a.Words);
    }
  }
  // A group of which nothing is known gets no line at all, not even its label.
  if (!line.Empty()) line.End();
}

// "12 tracks (1-11 audio, 12 data), 2 sessions, lead-out at sector 254000".
void PutContents(Sink& out, const TableOfContents& toc) {
  if (!toc.Known) return;
  Text t = Labelled("contents");
  uint8_t count = toc.Count();
  t.AppendNumber(count).Append(count == 1 ? " track (" : " tracks (");
  // Each turn takes a run of neighbouring tracks of one kind, and i jumps past it at the end. With
  // eleven audio tracks and one data track, the first turn has i = 0 and j = 10 and prints "1-11
  // audio"; the next starts at i = 11.
  for (uint8_t i = 0; i < count;) {
    const char* kind = TrackKind(toc.TrackControl[i]);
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
  // A session count of 0 stands for unknown and is left out here; the JSON has null for it.
  if (toc.Sessions != 0) t.AppendNumber(toc.Sessions).Append(toc.Sessions == 1 ? " session, " : " sessions, ");
  t.Append("lead-out at sector ").AppendNumber(toc.LeadOut);
  PutLine(out, t);
}

// The first line is the only one without indent or label, so it heads the drive's block. Texts
// that are empty get no line, while the state is always given.
void PutIdentity(Sink& out, const DriveEntry& e) {
  const Identity& id = e.Id;
  Text t = id.Device;
  Text name = DriveName(id);
  if (!name.Empty()) t.Append("  ").Append(name);
  PutLine(out, t);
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
    t = Labelled("medium");
    // Without a profile the capacity still shows that there is a disc, so the word is "unknown"
    // and not the table's "no medium" for profile 0.
    t.Append(id.HasProfile ? KindOfProfile(id.Profile).Name : "unknown");
    if (id.HasCapacity) {
      t.Append(", ").AppendNumber(id.Capacity).Append(" sectors (");
      AppendMebibytes(t, id.Capacity);
      t.AppendChar(')');
    }
    PutLine(out, t);
  }
  PutContents(out, id.Toc);
  if (id.HasCapabilities) {
    t = Labelled("drive's maximum");
    AppendStatedSpeed(t, id, id.MaxReadKilobytes);
    t.Append(", buffer ").AppendNumber(id.BufferKib).Append(" KiB");
    PutLine(out, t);
    // A current speed of 0 gets no line; the JSON passes the number on as it is.
    if (id.CurrentReadKilobytes != 0) {
      t = Labelled("current speed");
      AppendStatedSpeed(t, id, id.CurrentReadKilobytes);
      PutLine(out, t);
    }
  }
}

void PutZones(Sink& out, const DriveFigures& f, const SparkGlyphs& glyphs) {
  Text t = Labelled("speed");
  t.Append("zone  first sector     kB/s  times 1x");
  PutLine(out, t);
  for (uint8_t i = 0; i < f.ZoneCount; ++i) {
    const ZoneFigure& z = f.Zones[i];
    t = Labelled("");
    Text v;
    v.AppendNumber(i + 1u);
    // The widths 4, 14, 9 and 10 match the heading above, so that each number ends under the last
    // letter of its column's title. Change them together.
    PadLeft(t, v, 4);
    v.Clear();
    v.AppendNumber(z.Start);
    PadLeft(t, v, 14);
    v.Clear();
    if (z.Measured) v.AppendNumber(z.KilobytesPerSecond()); else v.Append("-");
    PadLeft(t, v, 9);
    v.Clear();
    // A multiple needs both a measured speed and a known 1x. Where either is missing a dash fills
    // the column, so that a 0 is not mistaken for a result.
    if (z.Measured && f.Family != MediumFamily::kUnknown) {
      AppendTimes(v, TimesOneXHundredths(z.BytesPerSecond(), f.Family));
    } else {
      v.Append("-");
    }
    PadLeft(t, v, 10);
    if (z.Unreadable != 0) t.Append("  ").AppendNumber(z.Unreadable).Append(" unreadable");
    PutLine(out, t);
  }
  t = Labelled("curve");
  // Put directly and not by PutLine, because the sparkline has to follow on the same line.
  out.Put(t.Data(), t.Length());
  PutSparkline(out, f, glyphs);
  uint32_t speeds[kZoneCount];
  f.ZoneSpeeds(speeds);
  // Starts without a label, since it continues the line that the label and the sparkline have
  // begun; PutLine then ends it.
  t = "  ";
  t.Append(RotationName(f.InferredRotation())).Append(", outer/inner ");
  AppendFixed(t, OuterToInnerHundredths(speeds, f.ZoneCount), 2);
  PutLine(out, t);
}

void PutAccess(Sink& out, const char* label, const AccessFigure& a) {
  Text t = Labelled(label);
  t.AppendNumber(a.Count).Append(" reads, average ");
  AppendMilliseconds(t, a.AverageMicroseconds());
  t.Append(", worst ");
  AppendMilliseconds(t, a.WorstMicroseconds);
  PutLine(out, t);
}

void PutErrors(Sink& out, const DriveFigures& f) {
  Text t = Labelled("unreadable");
  // UnreadableCount is the total, while Listed says how many sector numbers were kept. The two may
  // differ, so the total decides whether there is anything to report.
  if (f.UnreadableCount == 0) {
    t.Append("none");
    PutLine(out, t);
    return;
  }
  t.AppendNumber(f.UnreadableCount).Append(" sectors:");
  for (uint8_t i = 0; i < f.Listed; ++i) {
    Text n;
    n.AppendChar(' ').AppendNumber(f.UnreadableSectors[i]);
    // Each number brings its own leading space, so the line is broken between numbers and never
    // inside one.
    if (t.Length() + n.Length() > 78) {
      PutLine(out, t);
      t = Labelled("");
    }
    t.Append(n);
  }
  // Tells the reader that the total is larger than the list.
  if (f.Listed < f.UnreadableCount) t.Append(" ...");
  PutLine(out, t);
}

// A test cut short counts as run: the figures gathered up to then are still shown, and the result
// line says why they end.
bool Ran(const DriveEntry& e) { return e.Result == Outcome::kTested || e.Result == Outcome::kCutShort; }

}  // namespace

// Writes one glyph for each zone in order, with no label and no newline, so that it fits both the
// middle of a text line and a JSON string. ZoneCount must not exceed kZoneCount, the size of both
// arrays.
void PutSparkline(Sink& out, const DriveFigures& f, const SparkGlyphs& glyphs) {
  uint32_t speeds[kZoneCount];
  uint8_t levels[kZoneCount];
  f.ZoneSpeeds(speeds);
  SparkLevels(speeds, f.ZoneCount, levels);
  for (uint8_t i = 0; i < f.ZoneCount; ++i) {
    // kNoLevel has to be tested first, as it is no index into Bars.
    PutString(out, levels[i] == kNoLevel ? glyphs.Missing : glyphs.Bars[levels[i]]);
  }
}

void WriteReport(Sink& out, const DriveEntry& e, const SparkGlyphs& glyphs) {
  PutIdentity(out, e);
  const DriveFigures& f = e.Figures;
  if (Ran(e)) {
    Text t = Labelled("first access");
    if (f.FirstAccessDone) {
      AppendMilliseconds(t, f.FirstAccessMicroseconds);
      t.Append(" (spin-up included)");
    } else {
      t.Append("-");
    }
    PutLine(out, t);
    // A test that ended before its first zone has no table and no curve, but its access and error
    // lines still follow.
    if (f.ZoneCount != 0) PutZones(out, f, glyphs);
    PutAccess(out, "random access", f.Random);
    PutAccess(out, "1/3 stroke", f.ThirdStroke);
    PutAccess(out, "full stroke", f.FullStroke);
    PutErrors(out, f);
  }
  Text t = Labelled("result");
  t.Append(OutcomeName(e.Result));
  if (!e.Note.Empty()) t.Append(": ").Append(e.Note);
  PutLine(out, t);
  // An empty line that sets this drive apart from what follows.
  out.Put("\n", 1);
}

namespace {

// Writes the key in either case, so a reader finds the same members for each drive and null where
// a text is empty.
void JsonText(JsonWriter& json, const char* key, const Text& value) {
  json.Key(key);
  if (value.Empty()) {
    json.Null();
  } else {
    json.String(value.Data(), value.Length());
  }
}

void JsonAccess(JsonWriter& json, const char* key, const AccessFigure& a) {
  json.Key(key);
  json.BeginObject();
  json.Key("reads");
  json.Number(a.Count);
  json.Key("average_ms");
  // A tenth of the microseconds is hundredths of a millisecond, printed with two decimals: 12,346
  // becomes 1235 and then 12.35.
  json.Fixed(DivideRounded(a.AverageMicroseconds(), 10), 2);
  json.Key("worst_ms");
  json.Fixed(DivideRounded(a.WorstMicroseconds, 10), 2);
  json.EndObject();
}

void JsonShort(JsonWriter& json, const char* key, const char* value, uint8_t length) {
  json.Key(key);
  if (length == 0) {
    json.Null();
  } else {
    json.String(value, length);
  }
}

void JsonProfiles(JsonWriter& json, const Identity& id) {
  json.Key("profiles");
  // The key is already out, so a value has to follow on this path too, or the document would be
  // malformed. JsonToc leaves early in the same way.
  if (!id.HasProfile) return json.Null();
  json.BeginArray();
  // Unlike the text report this keeps each profile, also those that share a name, because the
  // number goes with it.
  for (uint8_t i = 0; i < id.ProfileCount; ++i) {
    json.BeginObject();
    json.Key("profile");
    json.Number(id.Profiles[i]);
    json.Key("name");
    json.String(KindOfProfile(id.Profiles[i]).Name);
    json.EndObject();
  }
  json.EndArray();
}

// Every ability, null where the drive was not asked.
void JsonAbilities(JsonWriter& json, const Identity& id) {
  json.Key("capabilities");
  json.BeginObject();
  for (const AbilityName& a : kAbilityNames) {
    json.Key(a.Key);
    // Three answers are possible: null for not known, false for known to be missing and true for
    // present.
    if ((id.AbilitiesKnown & a.Bit) == 0) {
      json.Null();
    } else {
      json.Bool((id.Abilities & a.Bit) != 0);
    }
  }
  json.EndObject();
  json.Key("loading_mechanism");
  const char* loading = LoadingName(id.Mechanism);
  if (loading == nullptr) json.Null(); else json.String(loading);
}

// For counts and track numbers that start at 1, where 0 can only mean that nothing was reported.
void JsonNumberOrNull(JsonWriter& json, const char* key, uint32_t value) {
  json.Key(key);
  if (value == 0) json.Null(); else json.Number(value);
}

void JsonToc(JsonWriter& json, const TableOfContents& toc) {
  json.Key("toc");
  if (!toc.Known) return json.Null();
  json.BeginObject();
  json.Key("first_track");
  json.Number(toc.FirstTrack);
  json.Key("last_track");
  json.Number(toc.LastTrack);
  JsonNumberOrNull(json, "sessions", toc.Sessions);
  JsonNumberOrNull(json, "last_session_first_track", toc.LastSessionTrack);
  json.Key("lead_out");
  json.Number(toc.LeadOut);
  json.Key("tracks");
  json.BeginArray();
  for (uint8_t i = 0; i < toc.Count(); ++i) {
    json.BeginObject();
    json.Key("number");
    // The arrays count from 0, the disc from FirstTrack, which need not be 1.
    json.Number(toc.FirstTrack + i);
    json.Key("kind");
    json.String(TrackKind(toc.TrackControl[i]));
    json.Key("control");
    json.Number(toc.TrackControl[i]);
    json.Key("start_sector");
    json.Number(toc.TrackStart[i]);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

// What the drive says of itself beyond its name: its numbers, profiles, abilities, the disc's contents.
void JsonDriveSays(JsonWriter& json, const Identity& id) {
  json.Key("current_read_speed_kBps");
  // All three figures of the capabilities depend on this one flag: here the current speed, and in
  // JsonIdentity the maximum speed and the buffer.
  if (id.HasCapabilities) json.Number(id.CurrentReadKilobytes); else json.Null();
  JsonShort(json, "serial_number", id.Serial.Bytes, id.Serial.Length);
  json.Key("designator");
  if (id.Designator.Empty()) {
    json.Null();
  } else {
    json.BeginObject();
    json.Key("type");
    json.Number(id.DesignatorType);
    const char* type = DesignatorTypeName(id.DesignatorType);
    json.Key("type_name");
    if (type == nullptr) json.Null(); else json.String(type);
    json.Key("value");
    json.String(id.Designator.Bytes, id.Designator.Length);
    json.EndObject();
  }
  JsonProfiles(json, id);
  JsonAbilities(json, id);
  JsonToc(json, id.Toc);
}

void JsonIdentity(JsonWriter& json, const Identity& id) {
  JsonText(json, "device", id.Device);
  JsonText(json, "vendor", id.Vendor);
  JsonText(json, "model", id.Model);
  JsonText(json, "revision", id.Revision);
  JsonText(json, "driver", id.Driver);
  json.Key("state");
  json.String(StateName(id.State));
  JsonText(json, "volume_label", id.Label);
  json.Key("medium");
  // Null only when neither profile nor capacity is known. With one of them the object is written
  // in full, and the missing half shows as null or "unknown".
  if (id.HasProfile || id.HasCapacity) {
    json.BeginObject();
    MediumKind kind = KindOfProfile(id.Profile);
    json.Key("profile");
    if (id.HasProfile) json.Number(id.Profile); else json.Null();
    json.Key("name");
    json.String(id.HasProfile ? kind.Name : "unknown");
    json.Key("family");
    json.String(FamilyName(kind.Family));
    json.Key("one_x_bytes_per_second");
    // 0 for an unknown family, which tells a reader that no multiple of 1x can be worked out.
    json.Number(OneXBytesPerSecond(kind.Family));
    json.Key("sectors");
    if (id.HasCapacity) json.Number(id.Capacity); else json.Null();
    json.Key("sector_bytes");
    if (id.HasCapacity) json.Number(id.SectorBytes); else json.Null();
    json.EndObject();
  } else {
    json.Null();
  }
  json.Key("max_read_speed_kBps");
  if (id.HasCapabilities) json.Number(id.MaxReadKilobytes); else json.Null();
  json.Key("buffer_KiB");
  if (id.HasCapabilities) json.Number(id.BufferKib); else json.Null();
  JsonDriveSays(json, id);
}

void JsonZones(JsonWriter& json, const DriveFigures& f) {
  json.Key("zones");
  json.BeginArray();
  for (uint8_t i = 0; i < f.ZoneCount; ++i) {
    const ZoneFigure& z = f.Zones[i];
    json.BeginObject();
    json.Key("first_sector");
    json.Number(z.Start);
    json.Key("sectors");
    json.Number(z.Sectors);
    json.Key("measured");
    // The speeds below are written for each zone, measured or not, where the text has a dash. A
    // reader has to look at this member before using them.
    json.Bool(z.Measured);
    json.Key("microseconds");
    json.Number(z.Microseconds);
    json.Key("kBps");
    json.Number(z.KilobytesPerSecond());
    json.Key("times_1x");
    json.Fixed(TimesOneXHundredths(z.BytesPerSecond(), f.Family), 2);
    json.Key("unreadable");
    json.Number(z.Unreadable);
    json.EndObject();
  }
  json.EndArray();
}

// Collects bytes into a Text, for the sparkline as one JSON string.
class TextSink final : public Sink {
 public:
  void Put(const char* bytes, uint32_t count) override {
    // The limit comes before the narrowing cast; the other way round, a count of 65,537 would wrap
    // to 1.
    text.Append(bytes, static_cast<uint16_t>(count > Text::kMax ? Text::kMax : count));
  }
  Text text;
};

void JsonFigures(JsonWriter& json, const DriveFigures& f) {
  json.Key("first_access_ms");
  if (f.FirstAccessDone) json.Fixed(DivideRounded(f.FirstAccessMicroseconds, 10), 2); else json.Null();
  JsonZones(json, f);
  uint32_t speeds[kZoneCount];
  f.ZoneSpeeds(speeds);
  json.Key("rotation");
  json.String(RotationName(f.InferredRotation()));
  json.Key("outer_to_inner");
  json.Fixed(OuterToInnerHundredths(speeds, f.ZoneCount), 2);
  TextSink spark;
  // The UTF-8 bars are used whatever glyphs the text report was given, so the document does not
  // depend on the terminal.
  PutSparkline(spark, f, kUtf8Glyphs);
  json.Key("sparkline");
  json.String(spark.text.Data(), spark.text.Length());
  json.Key("access");
  json.BeginObject();
  json.Key("distance_sectors");
  json.Number(f.SeekDistance);
  JsonAccess(json, "random", f.Random);
  JsonAccess(json, "third_stroke", f.ThirdStroke);
  JsonAccess(json, "full_stroke", f.FullStroke);
  json.EndObject();
  json.Key("unreadable_count");
  json.Number(f.UnreadableCount);
  json.Key("unreadable_sectors");
  json.BeginArray();
  // May hold fewer entries than unreadable_count says; comparing the two shows whether the list is
  // complete.
  for (uint8_t i = 0; i < f.Listed; ++i) json.Number(f.UnreadableSectors[i]);
  json.EndArray();
}

}  // namespace

// Leaves the outer object and the "drives" array open. WriteJsonDrive adds one element for each
// call, and WriteJsonEnd has to come last to close both.
void WriteJsonStart(JsonWriter& json, const RunFacts& facts) {
  json.BeginObject();
  json.Key("program");
  json.String(facts.Program);
  JsonText(json, "version", facts.Version);
  JsonText(json, "kernel", facts.Kernel);
  json.Key("zone_bytes");
  json.Number(facts.ZoneBytes);
  json.Key("random_start_value");
  json.Number(facts.SeekStart);
  json.Key("drives");
  json.BeginArray();
}

void WriteJsonDrive(JsonWriter& json, const DriveEntry& e) {
  json.BeginObject();
  JsonIdentity(json, e.Id);
  json.Key("result");
  json.String(OutcomeName(e.Result));
  JsonText(json, "note", e.Note);
  // For a drive that was not tested the figures' members are absent, not null; "result" and "note"
  // say why.
  if (Ran(e)) JsonFigures(json, e.Figures);
  json.EndObject();
}

void WriteJsonEnd(JsonWriter& json, uint8_t exit_code) {
  // The array is closed first, so that "exit_code" becomes a member of the outer object and not an
  // element among the drives.
  json.EndArray();
  json.Key("exit_code");
  json.Number(exit_code);
  json.EndObject();
}

// To be called after the test and before either report, since both print Result and Note as they
// find them. A complete test leaves Note alone, while the other endings replace it.
void NoteEnding(DriveEntry& e) {
  switch (e.Figures.End) {
    case Ending::kComplete:
      e.Result = Outcome::kTested;
      break;
    case Ending::kMediumGone:
      e.Result = Outcome::kCutShort;
      e.Note = "disc ejected or drive not ready during the test";
      break;
    case Ending::kDriveGone:
      e.Result = Outcome::kCutShort;
      e.Note = "the drive went away during the test";
      break;
  }
}

}  // namespace korvo::drive
