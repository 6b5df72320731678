#include "drive/findings/document.h"

#include "drive/findings/report.h"
#include "drive/record/identity_words.h"
#include "drive/record/rounding.h"

namespace korvo::drive {

namespace {

void JsonText(JsonWriter& json, const char* key, const Text& value) {
  json.Key(key);
  if (value.Empty()) {
    json.Null();
  } else {
    json.String(value.Data(), value.Length());
  }
}

void JsonMilliseconds(JsonWriter& json, const char* key, uint64_t microseconds) {
  json.FixedMember(key, DivideRounded(microseconds, 10), 2);
}

// A kind of access time: its reads, and without one no average nor worst.
void JsonAccess(JsonWriter& json, const char* key, const AccessFigure& a) {
  json.Key(key);
  json.BeginObject();
  json.NumberMember("reads", a.Count);
  if (a.Count != 0) {
    JsonMilliseconds(json, "average_ms", a.AverageMicroseconds());
    JsonMilliseconds(json, "worst_ms", a.WorstMicroseconds);
  } else {
    json.NullMember("average_ms");
    json.NullMember("worst_ms");
  }
  json.EndObject();
}

void JsonMedium(JsonWriter& json, const Identity& id) {
  json.Key("medium");
  if (!id.HasProfile && !id.HasCapacity) return json.Null();
  json.BeginObject();
  MediumKind kind = KindOfMedium(id);
  json.NumberMember("profile", id.HasProfile, id.Profile);
  json.StringMember("name", kind.Name);
  json.StringMember("family", FamilyName(kind.Family));
  json.NumberMember("one_x_bytes_per_second", OneXBytesPerSecond(kind.Family));
  json.NumberMember("sectors", id.HasCapacity, id.Capacity);
  json.NumberMember("sector_bytes", id.HasCapacity, id.SectorBytes);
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
  if (!id.HasProfile) return json.Null();
  json.BeginArray();
  for (uint8_t i = 0; i < id.ProfileCount; ++i) {
    json.BeginObject();
    json.NumberMember("profile", id.Profiles[i]);
    json.StringMember("name", KindOfProfile(id.Profiles[i]).Name);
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
  if (value == 0) json.Null(); else json.Number(value);
}

void JsonToc(JsonWriter& json, const TableOfContents& toc) {
  json.Key("toc");
  if (!toc.Known) return json.Null();
  json.BeginObject();
  json.NumberMember("first_track", toc.FirstTrack);
  json.NumberMember("last_track", toc.LastTrack);
  JsonNumberOrNull(json, "sessions", toc.Sessions);
  JsonNumberOrNull(json, "last_session_first_track", toc.LastSessionTrack);
  json.NumberMember("lead_out", toc.LeadOut);
  json.Key("tracks");
  json.BeginArray();
  for (uint8_t i = 0; i < toc.Count(); ++i) {
    json.BeginObject();
    json.NumberMember("number", toc.FirstTrack + i);
    json.StringMember("kind", TrackKind(toc.TrackControl[i]));
    json.NumberMember("control", toc.TrackControl[i]);
    json.NumberMember("start_sector", toc.TrackStart[i]);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

// What the drive says of itself beyond its name: its numbers, profiles, abilities, the disc's contents.
void JsonDriveSays(JsonWriter& json, const Identity& id) {
  json.NumberMember("current_read_speed_kBps", id.HasCapabilities, id.CurrentReadKilobytes);
  JsonShort(json, "serial_number", id.Serial.Bytes, id.Serial.Length);
  json.Key("designator");
  if (id.Designator.Empty()) {
    json.Null();
  } else {
    json.BeginObject();
    json.NumberMember("type", id.DesignatorType);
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
  json.StringMember("state", StateName(id.State));
  JsonText(json, "volume_label", id.Label);
  JsonMedium(json, id);
  MediumFamily family = KindOfMedium(id).Family;
  json.NumberMember("max_read_speed_kBps", id.HasCapabilities, id.MaxReadKilobytes);
  // On the capabilities page's own 1x: 176.4 kB/s for a CD.
  json.Key("max_read_speed_times_1x");
  if (id.HasCapabilities && family != MediumFamily::kUnknown) {
    json.Fixed(StatedTimesOneXHundredths(id.MaxReadKilobytes, family), 2);
  } else {
    json.Null();
  }
  json.NumberMember("buffer_KiB", id.HasCapabilities, id.BufferKib);
  JsonDriveSays(json, id);
}

// A span's speed members: its timing, its time, kB/s and times 1x (null without a speed), of
// the sectors timed.
void JsonSpeed(JsonWriter& json, Timing timing, uint32_t sectors, uint64_t microseconds, MediumFamily family) {
  bool timed = timing == Timing::kTimed && microseconds != 0;
  json.StringMember("timing", TimingName(timing));
  json.NumberMember("microseconds", timed ? microseconds : 0);
  json.NumberMember("kBps", timed, KilobytesPerSecond(sectors, microseconds));
  json.FixedMember("times_1x", timed && family != MediumFamily::kUnknown, TimesOneX(sectors, microseconds, family), 2);
}

void JsonZones(JsonWriter& json, const DriveFigures& f) {
  json.Key("zones");
  json.BeginArray();
  for (uint8_t i = 0; i < f.ZoneCount; ++i) {
    const ZoneFigure& z = f.Zones[i];
    json.BeginObject();
    json.NumberMember("first_sector", z.Start);
    json.NumberMember("sectors", z.Sectors);
    json.BoolMember("measured", z.State != Timing::kNotRead);
    JsonSpeed(json, z.State, z.Sectors, z.Microseconds, f.Family);
    json.NumberMember("unreadable", z.Unreadable);
    json.NumberMember("not_read", z.NotRead);
    json.EndObject();
  }
  json.EndArray();
}

void JsonSamples(JsonWriter& json, const DriveFigures& f) {
  json.Key("samples");
  json.BeginArray();
  for (uint16_t i = 0; f.Scan && i < f.Samples.Count; ++i) {
    uint32_t sectors = SampleLength(f.Samples, f.Capacity, i);
    json.BeginObject();
    json.NumberMember("first_sector", SampleStart(f.Samples, i));
    json.NumberMember("sectors", sectors);
    json.NumberMember("timed_sectors", f.SampleSectors[i]);
    JsonSpeed(json, f.SampleState[i], f.SampleSectors[i], f.SampleMicroseconds[i], f.Family);
    json.EndObject();
  }
  json.EndArray();
}

// Collects bytes into a Text, for the sparkline as one JSON string.
class TextSink final : public Sink {
 public:
  void Put(const char* bytes, uint32_t count) override {
    text.Append(bytes, static_cast<uint16_t>(count > Text::kMax ? Text::kMax : count));
  }
  Text text;
};

void JsonCurve(JsonWriter& json, const DriveFigures& f) {
  json.StringMember("rotation", f.RotationWord());
  json.Key("outer_to_inner");
  if (IsVerdict(f.InferredRotation())) json.Fixed(f.OuterToInner(), 2); else json.Null();
  TextSink spark;
  PutSparkline(spark, f, kUtf8Glyphs);
  json.Key("sparkline");
  json.String(spark.text.Data(), spark.text.Length());
}

void JsonAccessTimes(JsonWriter& json, const DriveFigures& f) {
  json.Key("access");
  json.BeginObject();
  json.StringMember("state", AccessStateName(f.Access));
  json.NumberMember("distance_sectors", f.SeekDistance);
  JsonAccess(json, "random", f.Random);
  JsonAccess(json, "third_stroke", f.ThirdStroke);
  JsonAccess(json, "full_stroke", f.FullStroke);
  json.EndObject();
}

void JsonBurst(JsonWriter& json, const BurstFigure& b) {
  json.Key("burst");
  json.BeginObject();
  json.StringMember("state", BurstStateName(b.State));
  json.NumberMember("reads", b.Reads);
  json.NumberMember("first_sector", b.Start);
  json.NumberMember("sectors_per_read", b.Sectors);
  json.NumberMember("microseconds", b.Microseconds);
  json.NumberMember("kBps", b.State == BurstState::kMeasured, b.KilobytesPerSecond());
  json.EndObject();
}

// The keys of a list of ranges: its count, its ranges, how many ranges in all.
struct RangeKeys {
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
  for (uint32_t at = 0; f.NextRange(kind, at, r);) {
    json.BeginObject();
    json.NumberMember("first", r.First);
    json.NumberMember("last", r.Last());
    json.NumberMember("count", r.Count);
    if (kind == RangeKind::kNotRead) {
      json.BoolMember("in_failed_reads", r.State != SectorState::kUntried);
    }
    json.EndObject();
  }
  json.EndArray();
  json.Key(keys.Total);
  json.Number(f.Ranges(kind));
}

void JsonFigures(JsonWriter& json, const DriveFigures& f) {
  json.StringMember("mode", f.Scan ? "scan" : "zones");
  json.FixedMember("first_access_ms", f.FirstAccessDone, DivideRounded(f.FirstAccessMicroseconds, 10), 2);
  JsonZones(json, f);
  JsonSamples(json, f);
  JsonCurve(json, f);
  JsonMilliseconds(json, "read_time_ms", f.ReadMicroseconds);
  json.NumberMember("read_time_us", f.ReadMicroseconds);
  json.NumberMember("pass_sectors", f.PassSectors);
  json.FixedMember("cpu_percent", f.ProcessorKnown, f.ProcessorPermille(), 1);
  json.NumberMember("cpu_time_us", f.ProcessorKnown, f.ProcessorMicroseconds);
  json.NumberMember("time_limit_s", f.TimeLimitSeconds);
  JsonAccessTimes(json, f);
  JsonBurst(json, f.Burst);
  json.NumberMember("planned_sectors", f.PlannedSectors);
  json.NumberMember("sectors_read", f.SectorsRead);
  json.NumberMember("read_in_earlier_runs", f.ReadBefore);
  JsonRanges(json, {"unreadable_count", "unreadable_ranges", "unreadable_ranges_total"}, f, RangeKind::kUnreadable);
  JsonRanges(json, {"not_read_count", "not_read_ranges", "not_read_ranges_total"}, f, RangeKind::kNotRead);
  json.BoolMember("map_coarsened", f.Map.Coarsened());
}

}  // namespace

void WriteJsonStart(JsonWriter& json, const RunFacts& facts) {
  json.BeginObject();
  json.StringMember("program", facts.Program);
  json.NumberMember("format", kDocumentFormat);
  JsonText(json, "version", facts.Version);
  JsonText(json, "date", facts.Date);
  JsonText(json, "kernel", facts.Kernel);
  json.NumberMember("zone_bytes", facts.ZoneBytes);
  json.NumberMember("random_start_value", facts.SeekStart);
  json.BoolMember("scan", facts.Scan);
  json.NumberMember("time_limit_s", facts.TimeLimitSeconds != 0, facts.TimeLimitSeconds);
  json.Key("drives");
  json.BeginArray();
}

void WriteJsonDrive(JsonWriter& json, const DriveEntry& e) {
  json.BeginObject();
  JsonIdentity(json, e.Id);
  json.StringMember("result", OutcomeName(e.Result));
  JsonText(json, "note", e.Note);
  if (Ran(e)) JsonFigures(json, e.Figures);
  json.EndObject();
}

void WriteJsonEnd(JsonWriter& json, const Text& interruption, uint8_t exit_code) {
  json.EndArray();
  JsonText(json, "interrupted", interruption);
  json.NumberMember("exit_code", exit_code);
  json.EndObject();
}

}  // namespace korvo::drive
