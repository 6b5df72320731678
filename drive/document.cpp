/*
 * Writes a run as one JSON document, straight to a JsonWriter. WriteJsonStart opens the document
 * and its list of drives, WriteJsonDrive adds one drive to that list, and WriteJsonEnd closes
 * both, so they must be called in that order. Each key is followed by exactly one value, and a
 * figure that is not known is mostly written as null, so that a reader finds the key either way.
 * Times are kept in microseconds and scaled as they are written.
 */
#include "drive/document.h"

#include "drive/rounding.h"

namespace korvo::drive {

namespace {

void JsonText(JsonWriter& json, const char* key, const Text& value) {
  json.Key(key);
  // An empty text means not known, so the document says null and not an empty string.
  if (value.Empty()) {
    json.Null();
  } else {
    json.String(value.Data(), value.Length());
  }
}

void JsonMilliseconds(JsonWriter& json, const char* key, uint64_t microseconds) {
  json.Key(key);
  // Microseconds divided by 10 are hundredths of a millisecond, which Fixed writes with two
  // decimals: 12344 becomes 1234, then 12.34.
  json.Fixed(DivideRounded(microseconds, 10), 2);
}

// A kind of access time: its reads, and without one no average nor worst.
void JsonAccess(JsonWriter& json, const char* key, const AccessFigure& a) {
  json.Key(key);
  json.BeginObject();
  json.Key("reads");
  json.Number(a.Count);
  // Without reads there is nothing to average, and a 0 would look like a very fast drive.
  if (a.Count != 0) {
    JsonMilliseconds(json, "average_ms", a.AverageMicroseconds());
    JsonMilliseconds(json, "worst_ms", a.WorstMicroseconds);
  } else {
    json.Key("average_ms");
    json.Null();
    json.Key("worst_ms");
    json.Null();
  }
  json.EndObject();
}

void JsonMedium(JsonWriter& json, const Identity& id) {
  json.Key("medium");
  // Null as a whole only when neither the profile nor the capacity is known; with one of them the
  // object is written and the other's members are null.
  if (!id.HasProfile && !id.HasCapacity) return json.Null();
  json.BeginObject();
  MediumKind kind = KindOfProfile(id.Profile);
  json.Key("profile");
  if (id.HasProfile) json.Number(id.Profile); else json.Null();
  json.Key("name");
  // The name follows HasProfile, because Profile says nothing about the disc while that flag is
  // not set.
  json.String(id.HasProfile ? kind.Name : "unknown");
  json.Key("family");
  json.String(FamilyName(kind.Family));
  json.Key("one_x_bytes_per_second");
  json.Number(OneXBytesPerSecond(kind.Family));
  json.Key("sectors");
  if (id.HasCapacity) json.Number(id.Capacity); else json.Null();
  json.Key("sector_bytes");
  if (id.HasCapacity) json.Number(id.SectorBytes); else json.Null();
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
  // Null says that the list is not known; an empty array would say that the drive listed no
  // profiles.
  if (!id.HasProfile) return json.Null();
  json.BeginArray();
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
    // Two bit sets give three answers: a bit missing from AbilitiesKnown is null, otherwise
    // Abilities decides between true and false. A row added to kAbilityNames becomes a member here
    // without further change.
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

void JsonNumberOrNull(JsonWriter& json, const char* key, uint32_t value) {
  json.Key(key);
  // Zero stands for not known, so this suits numbers such as a count of sessions, but not one for
  // which 0 is a real value.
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
    // The arrays are indexed from the first track, not by track number: with FirstTrack 3, index 2
    // is track 5.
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
  if (id.HasCapabilities) json.Number(id.CurrentReadKilobytes); else json.Null();
  JsonShort(json, "serial_number", id.Serial.Bytes, id.Serial.Length);
  json.Key("designator");
  // An empty designator makes the whole member null. With one, the type's number is written even
  // when the type has no name, and type_name is then null.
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
  JsonMedium(json, id);
  // Worked out again with its own guard, so that without a profile the family is unknown and no
  // multiple of 1x is written below.
  MediumFamily family = id.HasProfile ? KindOfProfile(id.Profile).Family : MediumFamily::kUnknown;
  json.Key("max_read_speed_kBps");
  if (id.HasCapabilities) json.Number(id.MaxReadKilobytes); else json.Null();
  // On the capabilities page's own 1x: 176.4 kB/s for a CD.
  json.Key("max_read_speed_times_1x");
  // Needs both the drive's stated speed and a known family, since 1x differs between the kinds of
  // disc.
  if (id.HasCapabilities && family != MediumFamily::kUnknown) {
    json.Fixed(StatedTimesOneXHundredths(id.MaxReadKilobytes, family), 2);
  } else {
    json.Null();
  }
  json.Key("buffer_KiB");
  if (id.HasCapabilities) json.Number(id.BufferKib); else json.Null();
  JsonDriveSays(json, id);
}

// A span's speed members: its timing, its time, kB/s and times 1x (null without a speed), of
// the sectors timed.
void JsonSpeed(JsonWriter& json, Timing timing, uint32_t sectors, uint64_t microseconds, MediumFamily family) {
  // A span counts as timed only with a time above zero, which also keeps the speeds below from
  // being divided by zero.
  bool timed = timing == Timing::kTimed && microseconds != 0;
  json.Key("timing");
  json.String(TimingName(timing));
  json.Key("microseconds");
  // Zero and not null when there is no timing; timing tells the reader that this is no measured
  // time.
  json.Number(timed ? microseconds : 0);
  json.Key("kBps");
  if (timed) json.Number(KilobytesPerSecond(sectors, microseconds)); else json.Null();
  json.Key("times_1x");
  // Without a known family there is no 1x to compare with, so a timed span can have kBps and still
  // null here.
  if (timed && family != MediumFamily::kUnknown) json.Fixed(TimesOneX(sectors, microseconds, family), 2); else json.Null();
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
    // True for any state but kNotRead, so a measured zone can still have a null speed; timing says
    // why.
    json.Bool(z.State != Timing::kNotRead);
    JsonSpeed(json, z.State, z.Sectors, z.Microseconds, f.Family);
    json.Key("unreadable");
    json.Number(z.Unreadable);
    json.Key("not_read");
    json.Number(z.NotRead);
    json.EndObject();
  }
  json.EndArray();
}

void JsonSamples(JsonWriter& json, const DriveFigures& f) {
  json.Key("samples");
  json.BeginArray();
  // Scan is part of the loop's condition, so a run by zones writes an empty array and the key is
  // there in both modes.
  for (uint16_t i = 0; f.Scan && i < f.Samples.Count; ++i) {
    uint32_t sectors = SampleLength(f.Samples, f.Capacity, i);
    json.BeginObject();
    json.Key("first_sector");
    json.Number(SampleStart(f.Samples, i));
    json.Key("sectors");
    json.Number(sectors);
    // sectors is the sample's length on the disc; the speed rests on timed_sectors, which is why
    // JsonSpeed gets that number.
    json.Key("timed_sectors");
    json.Number(f.SampleSectors[i]);
    JsonSpeed(json, f.SampleState[i], f.SampleSectors[i], f.SampleMicroseconds[i], f.Family);
    json.EndObject();
  }
  json.EndArray();
}

// Collects bytes into a Text, for the sparkline as one JSON string.
class TextSink final : public Sink {
 public:
  void Put(const char* bytes, uint32_t count) override {
    // Cut to kMax before the count is narrowed to 16 bits: without that, 65537 bytes would become
    // 1.
    text.Append(bytes, static_cast<uint16_t>(count > Text::kMax ? Text::kMax : count));
  }
  Text text;
};

void JsonCurve(JsonWriter& json, const DriveFigures& f) {
  json.Key("rotation");
  json.String(f.RotationWord());
  json.Key("outer_to_inner");
  // The ratio is written only beside a verdict on the rotation; otherwise it is null, like other
  // figures that are not known.
  if (IsVerdict(f.InferredRotation())) json.Fixed(f.OuterToInner(), 2); else json.Null();
  TextSink spark;
  // The sparkline is written to a Sink, so it is gathered in spark first and then goes out as a
  // single JSON string.
  PutSparkline(spark, f, kUtf8Glyphs);
  json.Key("sparkline");
  json.String(spark.text.Data(), spark.text.Length());
}

void JsonAccessTimes(JsonWriter& json, const DriveFigures& f) {
  json.Key("access");
  json.BeginObject();
  json.Key("state");
  // The object is written even when no access was timed; state and the counts of reads tell which
  // figures hold.
  json.String(AccessStateName(f.Access));
  json.Key("distance_sectors");
  json.Number(f.SeekDistance);
  JsonAccess(json, "random", f.Random);
  JsonAccess(json, "third_stroke", f.ThirdStroke);
  JsonAccess(json, "full_stroke", f.FullStroke);
  json.EndObject();
}

void JsonBurst(JsonWriter& json, const BurstFigure& b) {
  json.Key("burst");
  json.BeginObject();
  json.Key("state");
  json.String(BurstStateName(b.State));
  json.Key("reads");
  json.Number(b.Reads);
  json.Key("first_sector");
  json.Number(b.Start);
  json.Key("sectors_per_read");
  json.Number(b.Sectors);
  json.Key("microseconds");
  json.Number(b.Microseconds);
  json.Key("kBps");
  // The other members are written as they stand in any state, but a speed needs a finished
  // measurement.
  if (b.State == BurstState::kMeasured) json.Number(b.KilobytesPerSecond()); else json.Null();
  json.EndObject();
}

// The keys of a list of ranges: its count, its ranges, how many ranges in all.
struct RangeKeys {
  // Count names the number of sectors and Total the number of ranges: the ranges 10 to 12 and 20
  // to 20 give 4 and 2.
  const char* Count;
  const char* Ranges;
  const char* Total;
};

// count, then every range of the kind ({first, last, count}), then how many ranges in all.
void JsonRanges(JsonWriter& json, const RangeKeys& keys, const DriveFigures& f, RangeKind kind) {
  json.Key(keys.Count);
  json.Number(f.Sectors(kind));
  json.Key(keys.Ranges);
  json.BeginArray();
  SectorRange r;
  // The loop has no step of its own: NextRange moves at forward, fills r, and returns false when
  // no range of the kind is left.
  for (uint16_t at = 0; f.NextRange(kind, at, r);) {
    json.BeginObject();
    json.Key("first");
    json.Number(r.First);
    json.Key("last");
    json.Number(r.Last());
    json.Key("count");
    json.Number(r.Count);
    // Only ranges not read carry this member. It tells sectors that were part of a failed read
    // from those left out for another reason.
    if (kind == RangeKind::kNotRead) {
      json.Key("in_failed_reads");
      json.Bool(r.State == SectorState::kFailed);
    }
    json.EndObject();
  }
  json.EndArray();
  json.Key(keys.Total);
  json.Number(f.Ranges(kind));
}

void JsonFigures(JsonWriter& json, const DriveFigures& f) {
  json.Key("mode");
  json.String(f.Scan ? "scan" : "zones");
  json.Key("first_access_ms");
  // Null until the first access is done, as a 0 would read as an instant one.
  if (f.FirstAccessDone) json.Fixed(DivideRounded(f.FirstAccessMicroseconds, 10), 2); else json.Null();
  JsonZones(json, f);
  JsonSamples(json, f);
  JsonCurve(json, f);
  JsonMilliseconds(json, "read_time_ms", f.ReadMicroseconds);
  json.Key("read_time_us");
  // The same time as read_time_ms but not rounded, so a reader can compute from it: 12344 here is
  // 12.34 there.
  json.Number(f.ReadMicroseconds);
  json.Key("pass_sectors");
  json.Number(f.PassSectors);
  json.Key("cpu_percent");
  // Permille with one decimal is percent: 125 is written as 12.5.
  if (f.ProcessorKnown) json.Fixed(f.ProcessorPermille(), 1); else json.Null();
  json.Key("cpu_time_us");
  if (f.ProcessorKnown) json.Number(f.ProcessorMicroseconds); else json.Null();
  json.Key("time_limit_s");
  json.Number(f.TimeLimitSeconds);
  JsonAccessTimes(json, f);
  JsonBurst(json, f.Burst);
  json.Key("planned_sectors");
  json.Number(f.PlannedSectors);
  json.Key("sectors_read");
  json.Number(f.SectorsRead);
  // Both kinds of range go through one function; the keys are given whole, so they can be found by
  // searching for them.
  JsonRanges(json, {"unreadable_count", "unreadable_ranges", "unreadable_ranges_total"}, f, RangeKind::kUnreadable);
  JsonRanges(json, {"not_read_count", "not_read_ranges", "not_read_ranges_total"}, f, RangeKind::kNotRead);
  json.Key("map_coarsened");
  json.Bool(f.Map.Coarsened());
}

}  // namespace

void WriteJsonStart(JsonWriter& json, const RunFacts& facts) {
  json.BeginObject();
  json.Key("program");
  json.String(facts.Program);
  json.Key("format");
  json.Number(kDocumentFormat);
  JsonText(json, "version", facts.Version);
  JsonText(json, "date", facts.Date);
  JsonText(json, "kernel", facts.Kernel);
  json.Key("zone_bytes");
  json.Number(facts.ZoneBytes);
  json.Key("random_start_value");
  json.Number(facts.SeekStart);
  json.Key("scan");
  json.Bool(facts.Scan);
  json.Key("time_limit_s");
  // Zero means that no limit was given. The command line takes no limit below 1, so it cannot be
  // confused with a real one.
  if (facts.TimeLimitSeconds != 0) json.Number(facts.TimeLimitSeconds); else json.Null();
  json.Key("drives");
  // The array and the object around it are left open here for the drives to come.
  json.BeginArray();
}

void WriteJsonDrive(JsonWriter& json, const DriveEntry& e) {
  json.BeginObject();
  JsonIdentity(json, e.Id);
  json.Key("result");
  json.String(OutcomeName(e.Result));
  JsonText(json, "note", e.Note);
  // The figures are members of the drive's own object, not of one inside it. For a drive that was
  // not run they are left out altogether, not written as null, so a reader should look at result
  // first.
  if (Ran(e)) JsonFigures(json, e.Figures);
  json.EndObject();
}

void WriteJsonEnd(JsonWriter& json, const Text& interruption, uint8_t exit_code) {
  // Closes the list of drives before the last members, which belong to the outer object. An empty
  // interruption is written as null.
  json.EndArray();
  JsonText(json, "interrupted", interruption);
  json.Key("exit_code");
  json.Number(exit_code);
  json.EndObject();
}

}  // namespace korvo::drive
