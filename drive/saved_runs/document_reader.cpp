#include "drive/saved_runs/document_reader.h"

#include "base/utf8.h"
#include "drive/findings/report.h"
#include "drive/record/identity_words.h"
#include "drive/record/media.h"
#include "drive/record/rounding.h"
#include "drive/record/zones.h"
#include "drive/saved_runs/json_reader.h"

namespace korvo::drive {

namespace {

using Token = JsonReader::Token;

// The members an object must hold, in no order, ended by a null.
using Members = const char* const*;

// The enum value whose name is word, among the first count; false when none is.
template <typename E>
bool Named(const Text& word, const char* (*name)(E), uint8_t count, E& out) {
  for (uint8_t i = 0; i < count; ++i) {
    const char* n = name(static_cast<E>(i));
    if (n != nullptr && word == n) {
      out = static_cast<E>(i);
      return true;
    }
  }
  return false;
}

// A member's name as a number, to tell one met twice among those an object does not name.
uint32_t KeyHash(const Text& key) {
  uint32_t h = 2166136261u;
  for (uint16_t i = 0; i < key.Length(); ++i) h = (h ^ key[i]) * 16777619u;
  return h;
}

// What is wrong with a document: the first fault found.
enum class Fault : uint8_t { kNone, kValue, kMissing, kTwice, kSaid };

// One pass over the document. Each member's handler reads its value from the token it starts
// with; a member this version does not know is passed over, but is not to come twice.
class Parser {
 public:
  Parser(const char* bytes, uint32_t length) : r_(bytes, length) {}

  Token Next() { return r_.Next(); }
  bool Broken() const { return broken_; }
  bool Failed() const { return broken_ || fault_ != Fault::kNone; }

  // The fault in a few words: 'member "kBps" is not what korvo-drive writes'.
  Text Problem() const {
    if (fault_ == Fault::kSaid) return said_;
    Text t("member \"");
    t.Append(member_.Empty() || member_ == "?" ? "drives" : member_).AppendChar('"');
    if (fault_ == Fault::kMissing) return t.Append(" is missing");
    if (fault_ == Fault::kTwice) return t.Append(" is there twice");
    return t.Append(" is not what korvo-drive writes");
  }

  // Notes a contradiction between members, in words; false.
  bool Contradiction(const Text& what) {
    if (fault_ == Fault::kNone) {
      fault_ = Fault::kSaid;
      said_ = what;
    }
    return false;
  }

  // Calls take(key, first) for each member of the object that begins with first; take
  // returns 1 for a member taken, 0 for one it does not know, -1 for a value it cannot use.
  // False when the object is not whole, a value was refused, a member is there twice or one
  // of must is missing.
  template <typename F>
  bool Object(Token first, Members must, F&& take) {
    if (first != Token::kBeginObject) return Refuse();
    uint64_t seen = 0;
    uint32_t others[32];
    uint8_t other_count = 0;
    for (;;) {
      Token t = r_.Next();
      if (t == Token::kEndObject) break;
      if (t != Token::kKey) return Break();
      Text key = r_.String();
      if (r_.StringCut()) return RefuseMember(key);
      int named = IndexOf(must, key);
      if (named >= 0) {
        if ((seen >> named & 1) != 0) return Note(Fault::kTwice, key);
        seen |= uint64_t{1} << named;
      } else {
        uint32_t h = KeyHash(key);
        for (uint8_t i = 0; i < other_count; ++i) {
          if (others[i] == h) return Note(Fault::kTwice, key);
        }
        if (other_count < 32) others[other_count++] = h;
      }
      Token value = r_.Next();
      if (value == Token::kError || value == Token::kEnd) return Break();
      int taken = take(key, value);
      if (taken < 0) return RefuseMember(key);
      if (taken == 0 && !r_.Skip(value)) return Break();
      if (Failed()) return false;
    }
    for (int i = 0; must[i] != nullptr; ++i) {
      if ((seen >> i & 1) == 0) return Note(Fault::kMissing, must[i]);
    }
    return true;
  }

  // Calls take(index, first) for each element of the array that begins with first.
  template <typename F>
  bool Array(Token first, F&& take) {
    if (first != Token::kBeginArray) return Refuse();
    for (uint32_t i = 0;; ++i) {
      Token t = r_.Next();
      if (t == Token::kEndArray) return true;
      if (t == Token::kError || t == Token::kEnd) return Break();
      if (!take(i, t)) return false;
    }
  }

  // A number with at most decimals decimals, as a whole number at that scale, at most most.
  bool Whole(Token v, uint64_t most, uint64_t& out, uint8_t decimals = 0) {
    bool exact = false;
    return v == Token::kNumber && r_.Number(decimals, out, &exact) && exact && out <= most;
  }
  template <typename N>
  bool Number(Token v, N& out) {
    uint64_t n = 0;
    if (!Whole(v, static_cast<N>(~N{0}), n)) return false;
    out = static_cast<N>(n);
    return true;
  }
  // A number or null; has says which.
  template <typename N>
  bool NumberOrNull(Token v, bool& has, N& out) {
    has = v != Token::kNull;
    if (!has) out = 0;
    return !has || Number(v, out);
  }
  // A figure the document gives beside what it derives from, at its scale, or null.
  bool Derived(Token v, uint8_t decimals, bool& has, uint64_t& out) {
    has = v != Token::kNull;
    out = 0;
    return !has || Whole(v, UINT64_MAX, out, decimals);
  }
  // A string as the writer writes one: well-formed UTF-8 (a byte that is not, it writes as
  // U+FFFD), which may come out longer than a Text holds: then cut where a character starts.
  bool String(Token v, Text& out) {
    if (v == Token::kNull) {
      out.Clear();
      return true;
    }
    if (v != Token::kString) return false;
    const Text& s = r_.String();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(s.Data());
    uint16_t at = 0;
    while (at < s.Length()) {
      uint32_t n = Utf8SequenceLength(bytes + at, s.Length() - at);
      if (n == 0) break;
      at = static_cast<uint16_t>(at + n);
    }
    if (at < s.Length() && (!r_.StringCut() || s.Length() - at >= 4)) return false;
    out.Clear();
    out.Append(s.Data(), at);
    return true;
  }
  bool Flag(Token v, bool& out) {
    if (v != Token::kTrue && v != Token::kFalse) return false;
    out = v == Token::kTrue;
    return true;
  }
  // A value given as milliseconds with two decimals, back in microseconds.
  bool Milliseconds(Token v, uint64_t& microseconds) {
    uint64_t hundredths = 0;
    if (!Whole(v, UINT64_MAX / 10, hundredths, 2)) return false;
    microseconds = hundredths * 10;
    return true;
  }
  template <typename E>
  bool Word(Token v, const char* (*name)(E), uint8_t count, E& out) {
    return v == Token::kString && Named(r_.String(), name, count, out);
  }
  const Text& LastString() const { return r_.String(); }

 private:
  static int IndexOf(Members must, const Text& key) {
    for (int i = 0; must[i] != nullptr; ++i) {
      if (key == must[i]) return i;
    }
    return -1;
  }
  bool Break() {
    broken_ = true;
    return false;
  }
  bool Refuse() {
    if (fault_ == Fault::kNone) {
      fault_ = Fault::kValue;
      member_ = "?";
    }
    return false;
  }
  bool RefuseMember(const Text& key) {
    if (fault_ == Fault::kNone || (fault_ == Fault::kValue && member_ == "?")) {
      fault_ = Fault::kValue;
      member_ = key;
    }
    return false;
  }
  bool Note(Fault fault, const Text& key) {
    if (fault_ == Fault::kNone) {
      fault_ = fault;
      member_ = key;
    }
    return false;
  }

  JsonReader r_;
  bool broken_ = false;
  Fault fault_ = Fault::kNone;
  Text member_;  // the innermost member whose value could not be used
  Text said_;
};

// Handlers return 1 for a member taken, 0 for one passed over, -1 for a value refused.
int Took(bool ok) { return ok ? 1 : -1; }

// A number the document gives beside the figures it derives from, and whether it gave one.
struct Given {
  bool Has = false;
  uint64_t Value = 0;
};

// What a drive's document derives from its figures, held until the drive is read whole.
struct Derived {
  Given ZoneTimes[kZoneCount];
  Given SampleTimes[kScanSamples];
  Given MaxTimes;
  Given OuterToInner;
  Given ReadTimeHundredths;
  Given CpuTenths;
  Text Rotation;
  Text Sparkline;
  uint32_t Counts[2] = {};  // unreadable_count, not_read_count
  uint32_t Totals[2] = {};  // their ranges_total
  uint32_t Listed[2] = {};  // the ranges listed
  uint32_t SampleFirst[kScanSamples] = {};
  uint32_t SampleLength[kScanSamples] = {};
  bool ZoneMeasured[kZoneCount] = {};
  uint16_t SampleCount = 0;
  uint64_t FiguresSeen = 0;  // by their place in kFigureMembers
  bool Capabilities[3] = {};  // max_read_speed_kBps, buffer_KiB, current_read_speed_kBps given
};

// What the document says of the run as a whole, which each drive's figures follow.
struct Settings {
  uint32_t ZoneBytes = 0;
  bool Scan = false;
};

constexpr const char* kMediumMembers[] = {"profile", "name", "family", "one_x_bytes_per_second", "sectors",
                                          "sector_bytes", nullptr};

bool Medium(Parser& p, Token v, Identity& id) {
  if (v == Token::kNull) return true;
  Text name;
  Text family;
  uint32_t one_x = 0;
  bool has_bytes = false;
  bool ok = p.Object(v, kMediumMembers, [&](const Text& key, Token t) {
    if (key == "profile") return Took(p.NumberOrNull(t, id.HasProfile, id.Profile));
    if (key == "name") return Took(p.String(t, name) && !name.Empty());
    if (key == "family") return Took(p.String(t, family) && !family.Empty());
    if (key == "one_x_bytes_per_second") return Took(p.Number(t, one_x));
    if (key == "sectors") return Took(p.NumberOrNull(t, id.HasCapacity, id.Capacity));
    if (key == "sector_bytes") return Took(p.NumberOrNull(t, has_bytes, id.SectorBytes));
    return 0;
  });
  if (!ok) return false;
  MediumKind kind = KindOfMedium(id);
  if (!(name == kind.Name) || !(family == FamilyName(kind.Family)) ||
      one_x != OneXBytesPerSecond(kind.Family)) {
    return p.Contradiction("the medium's name, family or 1x is not its profile's");
  }
  if (has_bytes != id.HasCapacity) return p.Contradiction("the medium gives a sector size without its sectors");
  return true;
}

constexpr const char* kDesignatorMembers[] = {"type", "type_name", "value", nullptr};

bool Designator(Parser& p, Token v, Identity& id) {
  if (v == Token::kNull) return true;
  Text type_name;
  bool ok = p.Object(v, kDesignatorMembers, [&](const Text& key, Token t) {
    if (key == "type") return Took(p.Number(t, id.DesignatorType));
    if (key == "type_name") return Took(p.String(t, type_name));
    if (key == "value") {
      Text value;
      if (!p.String(t, value) || value.Empty() || value.Length() > sizeof id.Designator.Bytes - 1) return -1;
      id.Designator.Set(value.Data(), value.Length());
      return 1;
    }
    return 0;
  });
  const char* known = DesignatorTypeName(id.DesignatorType);
  if (ok && !(type_name == (known != nullptr ? known : ""))) {
    return p.Contradiction("the designator's type name is not its type's");
  }
  return ok;
}

constexpr const char* kProfileMembers[] = {"profile", "name", nullptr};

bool Profiles(Parser& p, Token v, Identity& id) {
  if (v == Token::kNull) return true;
  return p.Array(v, [&](uint16_t i, Token t) {
    if (i >= kMaxProfiles) return false;
    id.ProfileCount = static_cast<uint8_t>(i + 1);
    Text name;
    bool ok = p.Object(t, kProfileMembers, [&](const Text& key, Token u) {
      if (key == "profile") return Took(p.Number(u, id.Profiles[i]));
      if (key == "name") return Took(p.String(u, name));
      return 0;
    });
    if (ok && !(name == KindOfProfile(id.Profiles[i]).Name)) return p.Contradiction("a profile's name is not its number's");
    return ok;
  });
}

bool Abilities(Parser& p, Token v, Identity& id) {
  const char* must[ability::kCount + 1] = {};
  for (uint8_t i = 0; i < ability::kCount; ++i) must[i] = kAbilityNames[i].Key;
  return p.Object(v, must, [&](const Text& key, Token t) {
    for (const AbilityName& a : kAbilityNames) {
      if (!(key == a.Key)) continue;
      if (t == Token::kNull) return 1;
      bool has = false;
      if (!p.Flag(t, has)) return -1;
      id.AbilitiesKnown |= a.Bit;
      if (has) id.Abilities |= a.Bit;
      return 1;
    }
    return 0;
  });
}

constexpr const char* kTrackMembers[] = {"number", "kind", "control", "start_sector", nullptr};

// The index-th track of the list; its number, checked once the table's first track is known.
bool Track(Parser& p, Token v, uint16_t index, TableOfContents& toc, uint8_t* numbers) {
  if (index >= kMaxTracks) return false;
  uint8_t control = 0;
  Text kind;
  bool ok = p.Object(v, kTrackMembers, [&](const Text& key, Token t) {
    if (key == "number") return Took(p.Number(t, numbers[index]));
    if (key == "kind") return Took(p.String(t, kind));
    if (key == "control") return Took(p.Number(t, control) && control < 16);
    if (key == "start_sector") return Took(p.Number(t, toc.TrackStart[index]));
    return 0;
  });
  if (!ok) return false;
  if (!(kind == TrackKind(control))) return p.Contradiction("a track's kind is not its control's");
  toc.TrackControl[index] = control;
  return true;
}

constexpr const char* kTocMembers[] = {"first_track", "last_track", "sessions", "last_session_first_track",
                                       "lead_out", "tracks", nullptr};

bool Contents(Parser& p, Token v, TableOfContents& toc) {
  if (v == Token::kNull) return true;
  toc.Known = true;
  bool has = false;
  uint16_t tracks = 0;
  uint8_t numbers[kMaxTracks] = {};
  bool ok = p.Object(v, kTocMembers, [&](const Text& key, Token t) {
    if (key == "first_track") return Took(p.Number(t, toc.FirstTrack) && toc.FirstTrack != 0);
    if (key == "last_track") return Took(p.Number(t, toc.LastTrack));
    if (key == "sessions") return Took(p.NumberOrNull(t, has, toc.Sessions) && (!has || toc.Sessions != 0));
    if (key == "last_session_first_track") {
      return Took(p.NumberOrNull(t, has, toc.LastSessionTrack) && (!has || toc.LastSessionTrack != 0));
    }
    if (key == "lead_out") return Took(p.Number(t, toc.LeadOut));
    if (key == "tracks") {
      return Took(p.Array(t, [&](uint16_t i, Token u) {
        tracks = static_cast<uint16_t>(i + 1);
        return Track(p, u, i, toc, numbers);
      }));
    }
    return 0;
  });
  if (!ok) return false;
  // The tracks from the first to the last, in order, each once.
  bool in_order = toc.LastTrack >= toc.FirstTrack && tracks == toc.Count();
  for (uint16_t i = 0; in_order && i < tracks; ++i) in_order = numbers[i] == toc.FirstTrack + i;
  return in_order || p.Contradiction("the tracks are not those from the first track to the last, in order");
}

// The speed members of a zone or a sample: its timing, its time, and what they derive.
int Speed(Parser& p, const Text& key, Token t, Timing& timing, uint64_t& microseconds, Given& kbps, Given& times) {
  if (key == "timing") return Took(p.Word(t, TimingName, 5, timing));
  if (key == "microseconds") return Took(p.Number(t, microseconds));
  if (key == "kBps") return Took(p.Derived(t, 0, kbps.Has, kbps.Value));
  if (key == "times_1x") return Took(p.Derived(t, 2, times.Has, times.Value));
  return 0;
}

// A timed span's speed as the writer gives it, from what it was read in: a speed with a
// time of at least kLeastTimedMicroseconds, and no time without one.
bool SpeedAgrees(Timing timing, uint32_t sectors, uint64_t microseconds, const Given& kbps) {
  if (timing != Timing::kTimed) return microseconds == 0 && !kbps.Has;
  return sectors != 0 && microseconds >= kLeastTimedMicroseconds && kbps.Has &&
         kbps.Value == KilobytesPerSecond(sectors, microseconds);
}

Text SpanText(const char* what, uint16_t i, const char* problem) {
  Text t(what);
  return t.AppendChar(' ').AppendNumber(i + 1u).Append(problem);
}

constexpr const char* kZoneMembers[] = {"first_sector", "sectors", "measured", "timing", "microseconds", "kBps",
                                        "times_1x", "unreadable", "not_read", nullptr};

bool Zones(Parser& p, Token v, DriveFigures& f, Derived& d) {
  return p.Array(v, [&](uint16_t i, Token t) {
    if (i >= kZoneCount) return false;
    ZoneFigure& z = f.Zones[i];
    f.ZoneCount = static_cast<uint8_t>(i + 1);
    Given kbps;
    bool ok = p.Object(t, kZoneMembers, [&](const Text& key, Token u) {
      if (key == "first_sector") return Took(p.Number(u, z.Start));
      if (key == "sectors") return Took(p.Number(u, z.Sectors));
      if (key == "measured") return Took(p.Flag(u, d.ZoneMeasured[i]));
      if (key == "unreadable") return Took(p.Number(u, z.Unreadable));
      if (key == "not_read") return Took(p.Number(u, z.NotRead));
      return Speed(p, key, u, z.State, z.Microseconds, kbps, d.ZoneTimes[i]);
    });
    if (!ok) return false;
    if (z.State == Timing::kLead || d.ZoneMeasured[i] != (z.State != Timing::kNotRead)) {
      return p.Contradiction(SpanText("zone", i, "'s timing is not what it measured"));
    }
    if (!SpeedAgrees(z.State, z.Sectors, z.Microseconds, kbps)) {
      return p.Contradiction(SpanText("zone", i, "'s kBps is not its sectors over its time"));
    }
    return true;
  });
}

constexpr const char* kSampleMembers[] = {"first_sector", "sectors", "timed_sectors", "timing", "microseconds",
                                          "kBps", "times_1x", nullptr};

bool Samples(Parser& p, Token v, DriveFigures& f, Derived& d) {
  return p.Array(v, [&](uint16_t i, Token t) {
    if (i >= kScanSamples) return false;
    d.SampleCount = static_cast<uint16_t>(i + 1);
    uint64_t microseconds = 0;
    Given kbps;
    bool ok = p.Object(t, kSampleMembers, [&](const Text& key, Token u) {
      if (key == "first_sector") return Took(p.Number(u, d.SampleFirst[i]));
      if (key == "sectors") return Took(p.Number(u, d.SampleLength[i]));
      if (key == "timed_sectors") return Took(p.Number(u, f.SampleSectors[i]));
      return Speed(p, key, u, f.SampleState[i], microseconds, kbps, d.SampleTimes[i]);
    });
    if (!ok) return false;
    f.SampleMicroseconds[i] = static_cast<uint32_t>(microseconds > UINT32_MAX ? UINT32_MAX : microseconds);
    bool timed = f.SampleState[i] == Timing::kTimed;
    if (f.SampleSectors[i] > d.SampleLength[i] || (!timed && f.SampleSectors[i] != 0) ||
        !SpeedAgrees(f.SampleState[i], f.SampleSectors[i], microseconds, kbps) || microseconds > UINT32_MAX) {
      return p.Contradiction(SpanText("sample", i, "'s kBps is not its timed sectors over their time"));
    }
    return true;
  });
}

constexpr const char* kAccessMembers[] = {"reads", "average_ms", "worst_ms", nullptr};

// One kind of access time: its reads, and an average no worse than the worst, both only with
// a read.
bool Access(Parser& p, Token v, AccessFigure& a, uint8_t most) {
  uint64_t average = 0;
  bool has_average = false;
  bool has_worst = false;
  bool ok = p.Object(v, kAccessMembers, [&](const Text& key, Token t) {
    if (key == "reads") return Took(p.Number(t, a.Count));
    if (key == "average_ms") {
      has_average = t != Token::kNull;
      return Took(!has_average || p.Milliseconds(t, average));
    }
    if (key == "worst_ms") {
      has_worst = t != Token::kNull;
      return Took(!has_worst || p.Milliseconds(t, a.WorstMicroseconds));
    }
    return 0;
  });
  if (!ok) return false;
  a.TotalMicroseconds = average * a.Count;
  if (a.Count > most) return p.Contradiction(Text("more access reads than the test makes"));
  if (has_average != (a.Count != 0) || has_worst != (a.Count != 0)) {
    return p.Contradiction("an access time without reads, or reads without their times");
  }
  if (average > a.WorstMicroseconds) return p.Contradiction("an average access time above its worst");
  return true;
}

constexpr const char* kAccessTimesMembers[] = {"state", "distance_sectors", "random", "third_stroke", "full_stroke",
                                               nullptr};

bool AccessTimes(Parser& p, Token v, DriveFigures& f) {
  return p.Object(v, kAccessTimesMembers, [&](const Text& key, Token t) {
    if (key == "state") return Took(p.Word(t, AccessStateName, 4, f.Access));
    if (key == "distance_sectors") return Took(p.Number(t, f.SeekDistance));
    if (key == "random") return Took(Access(p, t, f.Random, kRandomSeeks));
    if (key == "third_stroke") return Took(Access(p, t, f.ThirdStroke, kStrokeSeeks));
    if (key == "full_stroke") return Took(Access(p, t, f.FullStroke, kStrokeSeeks));
    return 0;
  });
}

constexpr const char* kBurstMembers[] = {"state", "reads", "first_sector", "sectors_per_read", "microseconds", "kBps",
                                         nullptr};

// The burst: measured only when its least reads and time were met, its speed its reads over
// their time.
bool Burst(Parser& p, Token v, BurstFigure& b) {
  Given kbps;
  bool ok = p.Object(v, kBurstMembers, [&](const Text& key, Token t) {
    if (key == "state") return Took(p.Word(t, BurstStateName, 4, b.State));
    if (key == "reads") return Took(p.Number(t, b.Reads) && b.Reads <= kBurstReads);
    if (key == "first_sector") return Took(p.Number(t, b.Start));
    if (key == "sectors_per_read") return Took(p.Number(t, b.Sectors) && b.Sectors <= kRequestSectors);
    if (key == "microseconds") return Took(p.Number(t, b.Microseconds));
    if (key == "kBps") return Took(p.Derived(t, 0, kbps.Has, kbps.Value));
    return 0;
  });
  if (!ok) return false;
  bool measured = b.State == BurstState::kMeasured;
  bool enough = b.Reads >= kBurstLeastReads && b.Microseconds != 0 &&
                (b.Microseconds >= kBurstMicroseconds || b.Reads >= kBurstReads);
  if (measured != enough && (measured || b.State == BurstState::kCutShort)) {
    return p.Contradiction("the burst is measured only with its least reads and time");
  }
  if (kbps.Has != measured || (measured && kbps.Value != b.KilobytesPerSecond())) {
    return p.Contradiction("the burst's kBps is not its reads over their time");
  }
  return true;
}

// A list of ranges into the map, each apart from every one before; the state each range gets,
// or from "in_failed_reads" for the ones not read.
bool Ranges(Parser& p, Token v, DiscMap& map, SectorState state, uint32_t& listed) {
  static constexpr const char* kUnreadableMembers[] = {"first", "last", "count", nullptr};
  static constexpr const char* kNotReadMembers[] = {"first", "last", "count", "in_failed_reads", nullptr};
  Members must = state == SectorState::kUnreadable ? kUnreadableMembers : kNotReadMembers;
  return p.Array(v, [&](uint32_t i, Token t) {
    SectorRange r;
    r.State = state;
    uint32_t last = 0;
    listed = i + 1;
    bool ok = p.Object(t, must, [&](const Text& key, Token u) {
      if (key == "first") return Took(p.Number(u, r.First));
      if (key == "last") return Took(p.Number(u, last));
      if (key == "count") return Took(p.Number(u, r.Count));
      if (key == "in_failed_reads" && state != SectorState::kUnreadable) {
        bool failed = false;
        if (!p.Flag(u, failed)) return -1;
        r.State = failed ? SectorState::kFailed : SectorState::kUntried;
        return 1;
      }
      return 0;
    });
    if (!ok) return false;
    if (r.Count == 0 || last < r.First || last - r.First != r.Count - 1) {
      return p.Contradiction("a range's count is not from its first sector to its last");
    }
    const SectorState marked[] = {SectorState::kUntried, SectorState::kFailed, SectorState::kUnreadable};
    for (SectorState s : marked) {
      if (map.CountIn(s, r.First, last + 1) != 0) return p.Contradiction("ranges that overlap");
    }
    if (!map.Set(r.First, r.Count, r.State)) return p.Contradiction("more ranges than korvo-drive keeps");
    return true;
  });
}

// The figures' members of a drive's object; 0 for a member that is none of them.
int Figure(Parser& p, const Text& key, Token t, DriveFigures& f, Derived& d) {
  if (key == "mode") {
    if (t != Token::kString) return -1;
    f.Scan = p.LastString() == "scan";
    return Took(f.Scan || p.LastString() == "zones");
  }
  if (key == "first_access_ms") {
    f.FirstAccessDone = t != Token::kNull;
    return Took(!f.FirstAccessDone || p.Milliseconds(t, f.FirstAccessMicroseconds));
  }
  if (key == "zones") return Took(Zones(p, t, f, d));
  if (key == "samples") return Took(Samples(p, t, f, d));
  if (key == "rotation") return Took(p.String(t, d.Rotation));
  if (key == "outer_to_inner") return Took(p.Derived(t, 2, d.OuterToInner.Has, d.OuterToInner.Value));
  if (key == "sparkline") return Took(t == Token::kString && p.String(t, d.Sparkline));
  if (key == "read_time_ms") return Took(t != Token::kNull && p.Derived(t, 2, d.ReadTimeHundredths.Has, d.ReadTimeHundredths.Value));
  if (key == "read_time_us") return Took(p.Number(t, f.ReadMicroseconds));
  if (key == "pass_sectors") return Took(p.Number(t, f.PassSectors));
  if (key == "time_limit_s") return Took(p.Number(t, f.TimeLimitSeconds));
  if (key == "cpu_percent") return Took(p.Derived(t, 1, d.CpuTenths.Has, d.CpuTenths.Value));
  if (key == "cpu_time_us") return Took(p.NumberOrNull(t, f.ProcessorKnown, f.ProcessorMicroseconds));
  if (key == "access") return Took(AccessTimes(p, t, f));
  if (key == "burst") return Took(Burst(p, t, f.Burst));
  if (key == "planned_sectors") return Took(p.Number(t, f.PlannedSectors));
  if (key == "sectors_read") return Took(p.Number(t, f.SectorsRead));
  if (key == "read_in_earlier_runs") return Took(p.Number(t, f.ReadBefore));
  if (key == "unreadable_count") return Took(p.Number(t, d.Counts[0]));
  if (key == "unreadable_ranges") return Took(Ranges(p, t, f.Map, SectorState::kUnreadable, d.Listed[0]));
  if (key == "unreadable_ranges_total") return Took(p.Number(t, d.Totals[0]));
  if (key == "not_read_count") return Took(p.Number(t, d.Counts[1]));
  if (key == "not_read_ranges") return Took(Ranges(p, t, f.Map, SectorState::kUntried, d.Listed[1]));
  if (key == "not_read_ranges_total") return Took(p.Number(t, d.Totals[1]));
  if (key == "map_coarsened") {
    bool coarsened = false;
    if (!p.Flag(t, coarsened)) return -1;
    if (coarsened) f.Map.NoteCoarsened();
    return 1;
  }
  return 0;
}

// The identity's members of a drive's object; 0 for a member that is none of them.
int IdentityMember(Parser& p, const Text& key, Token t, Identity& id, Derived& d) {
  if (key == "device") return Took(p.String(t, id.Device) && !id.Device.Empty());
  if (key == "vendor") return Took(p.String(t, id.Vendor));
  if (key == "model") return Took(p.String(t, id.Model));
  if (key == "revision") return Took(p.String(t, id.Revision));
  if (key == "driver") return Took(p.String(t, id.Driver));
  if (key == "state") return Took(p.Word(t, StateName, 5, id.State));
  if (key == "volume_label") return Took(p.String(t, id.Label));
  if (key == "medium") return Took(Medium(p, t, id));
  if (key == "max_read_speed_kBps") {
    d.Capabilities[0] = t != Token::kNull;
    return Took(p.NumberOrNull(t, id.HasCapabilities, id.MaxReadKilobytes));
  }
  if (key == "max_read_speed_times_1x") return Took(p.Derived(t, 2, d.MaxTimes.Has, d.MaxTimes.Value));
  if (key == "buffer_KiB") {
    d.Capabilities[1] = t != Token::kNull;
    return Took(p.NumberOrNull(t, d.Capabilities[1], id.BufferKib));
  }
  if (key == "current_read_speed_kBps") {
    d.Capabilities[2] = t != Token::kNull;
    return Took(p.NumberOrNull(t, d.Capabilities[2], id.CurrentReadKilobytes));
  }
  if (key == "serial_number") {
    Text serial;
    if (!p.String(t, serial) || serial.Length() > sizeof id.Serial.Bytes - 1) return -1;
    id.Serial.Set(serial.Data(), serial.Length());
    return 1;
  }
  if (key == "designator") return Took(Designator(p, t, id));
  if (key == "profiles") return Took(Profiles(p, t, id));
  if (key == "capabilities") return Took(Abilities(p, t, id));
  if (key == "loading_mechanism") {
    if (t == Token::kNull) return 1;
    return Took(p.Word(t, LoadingName, 6, id.Mechanism));
  }
  if (key == "toc") return Took(Contents(p, t, id.Toc));
  return 0;
}

// Every drive's members; and those of a drive that was read, which no other has.
constexpr const char* kIdentityMembers[] = {
    "device", "vendor", "model", "revision", "driver", "state", "volume_label", "medium", "max_read_speed_kBps",
    "max_read_speed_times_1x", "buffer_KiB", "current_read_speed_kBps", "serial_number", "designator", "profiles",
    "capabilities", "loading_mechanism", "toc", "result", "note", nullptr};
constexpr const char* kFigureMembers[] = {
    "mode", "first_access_ms", "zones", "samples", "rotation", "outer_to_inner", "sparkline", "read_time_ms",
    "read_time_us", "pass_sectors", "cpu_percent", "cpu_time_us", "time_limit_s", "access", "burst",
    "planned_sectors", "sectors_read", "read_in_earlier_runs", "unreadable_count", "unreadable_ranges", "unreadable_ranges_total",
    "not_read_count", "not_read_ranges", "not_read_ranges_total", "map_coarsened", nullptr};

int FigureIndex(const Text& key) {
  for (int i = 0; kFigureMembers[i] != nullptr; ++i) {
    if (key == kFigureMembers[i]) return i;
  }
  return -1;
}

// Collects bytes into a Text, for the sparkline as the writer makes it.
class TextSink final : public Sink {
 public:
  void Put(const char* bytes, uint32_t count) override {
    text.Append(bytes, static_cast<uint16_t>(count > Text::kMax ? Text::kMax : count));
  }
  Text text;
};

bool SameGiven(const Given& g, bool has, uint64_t value) { return g.Has == has && (!has || g.Value == value); }

// The spans the test set out to read: the zones whole, lead and all, or the disc.
uint8_t PlannedSpans(const DriveFigures& f, const ZonePlan& zones, uint32_t* from, uint32_t* to) {
  if (f.Scan) {
    from[0] = 0;
    to[0] = f.Capacity;
    return 1;
  }
  for (uint8_t i = 0; i < zones.Count; ++i) {
    from[i] = zones.Zones[i].Start;
    to[i] = zones.Zones[i].Start + zones.Zones[i].Sectors;
  }
  return zones.Count;
}

// The zones or the samples are those that the test places on a disc of this size.
bool SpansAgree(Parser& p, const DriveEntry& e, const Settings& s, const Derived& d, ZonePlan& zones) {
  const DriveFigures& f = e.Figures;
  uint32_t buffer = e.Id.HasCapabilities ? e.Id.BufferKib : 0;
  zones = f.Scan ? ZonePlan() : PlaceZones(f.Capacity, s.ZoneBytes / kSectorBytes, buffer);
  SamplePlan samples = f.Scan ? PlaceSamples(f.Capacity, buffer) : SamplePlan();
  if (f.ZoneCount != zones.Count || d.SampleCount != samples.Count) {
    Text t;
    t.AppendNumber(f.Scan ? d.SampleCount : f.ZoneCount).Append(f.Scan ? " samples" : " zones");
    t.Append(", not the ").AppendNumber(f.Scan ? samples.Count : zones.Count).Append(" a disc of ");
    return p.Contradiction(t.AppendNumber(f.Capacity).Append(" sectors has"));
  }
  for (uint8_t i = 0; i < zones.Count; ++i) {
    const Zone& z = zones.Zones[i];
    if (f.Zones[i].Start != z.Start + z.Lead || f.Zones[i].Sectors != z.Sectors - z.Lead) {
      return p.Contradiction(SpanText("zone", i, " is not where the test places it"));
    }
  }
  for (uint16_t i = 0; i < samples.Count; ++i) {
    if (d.SampleFirst[i] != SampleStart(samples, i) || d.SampleLength[i] != SampleLength(samples, f.Capacity, i) ||
        (f.SampleState[i] == Timing::kLead && SampleStart(samples, i) >= LeadSectors(buffer))) {
      return p.Contradiction(SpanText("sample", i, " is not where the test places it"));
    }
  }
  return true;
}

// The counts agree with the ranges, the ranges with the disc and with what was set out to
// read, and what was read with what was not.
bool SectorsAgree(Parser& p, DriveEntry& e, const Derived& d, const ZonePlan& zones) {
  DriveFigures& f = e.Figures;
  const RangeKind kinds[] = {RangeKind::kUnreadable, RangeKind::kNotRead};
  for (uint8_t k = 0; k < 2; ++k) {
    if (d.Counts[k] != f.Sectors(kinds[k]) || d.Totals[k] != d.Listed[k] || f.Ranges(kinds[k]) != d.Listed[k]) {
      return p.Contradiction(Text(k == 0 ? "unreadable" : "not_read").Append("_count or its total is not its ranges'"));
    }
  }
  SectorRange r;
  DiscMap& map = f.Map;
  if (map.Ranges() != 0 && (map.Range(map.Ranges() - 1, r), r.Last() >= f.Capacity)) {
    return p.Contradiction("a range past the disc's end");
  }
  uint32_t from[kZoneCount];
  uint32_t to[kZoneCount];
  uint8_t spans = PlannedSpans(f, zones, from, to);
  uint32_t planned = 0;
  uint32_t missing = 0;
  uint32_t pending = 0;
  for (uint8_t i = 0; i < spans; ++i) {
    planned += to[i] - from[i];
    uint32_t inside = map.CountIn(SectorState::kUntried, from[i], to[i]) + map.CountIn(SectorState::kFailed, from[i], to[i]);
    pending += inside;
    missing += inside + map.CountIn(SectorState::kUnreadable, from[i], to[i]);
  }
  if (pending != d.Counts[1]) return p.Contradiction("sectors not read outside what was set out to read");
  if (f.PlannedSectors != planned) {
    Text t("planned_sectors ");
    return p.Contradiction(t.AppendNumber(f.PlannedSectors).Append(" is not the ").AppendNumber(planned).Append(" of its spans"));
  }
  if (f.ReadBefore > f.SectorsRead) return p.Contradiction("read_in_earlier_runs is more than sectors_read");
  if (f.SectorsRead != planned - missing || f.PassSectors > planned) {
    Text t("sectors_read ");
    t.AppendNumber(f.SectorsRead).Append(" is not the ").AppendNumber(planned - missing);
    return p.Contradiction(t.Append(" that neither unreadable nor not read leaves of what was set out to read"));
  }
  for (uint8_t i = 0; i < f.ZoneCount; ++i) {
    const ZoneFigure& z = f.Zones[i];
    uint32_t end = z.Start + z.Sectors;
    if (z.Unreadable != map.CountIn(SectorState::kUnreadable, z.Start, end) ||
        z.NotRead != map.CountIn(SectorState::kUntried, z.Start, end) + map.CountIn(SectorState::kFailed, z.Start, end)) {
      return p.Contradiction(SpanText("zone", i, "'s unreadable or not read sectors are not the ranges'"));
    }
  }
  return true;
}

// The access times and the burst as the test leaves them.
bool PhasesAgree(Parser& p, const DriveFigures& f) {
  bool began = f.Access == AccessState::kMeasured || f.Access == AccessState::kCutShort;
  uint32_t reads = uint32_t{f.Random.Count} + f.ThirdStroke.Count + f.FullStroke.Count;
  if ((began && f.SeekDistance == 0) || (!began && (f.SeekDistance != 0 || reads != 0))) {
    return p.Contradiction("access times that the access state does not allow");
  }
  const BurstFigure& b = f.Burst;
  if (b.State != BurstState::kNotReached && (b.Sectors == 0 || uint64_t{b.Start} + b.Sectors > f.Capacity)) {
    return p.Contradiction("a burst request past the disc's end");
  }
  if (b.State == BurstState::kNotReached && (b.Reads != 0 || b.Microseconds != 0)) {
    return p.Contradiction("burst reads that were not reached");
  }
  return true;
}

// What the document derives from the figures is what they give.
bool DerivedAgree(Parser& p, const DriveFigures& f, const Derived& d) {
  for (uint8_t i = 0; i < f.ZoneCount; ++i) {
    const ZoneFigure& z = f.Zones[i];
    bool has = z.State == Timing::kTimed && f.Family != MediumFamily::kUnknown;
    if (!SameGiven(d.ZoneTimes[i], has, TimesOneX(z.Sectors, z.Microseconds, f.Family))) {
      return p.Contradiction(SpanText("zone", i, "'s times_1x is not its speed's"));
    }
  }
  for (uint16_t i = 0; i < f.Samples.Count; ++i) {
    bool has = f.SampleState[i] == Timing::kTimed && f.Family != MediumFamily::kUnknown;
    if (!SameGiven(d.SampleTimes[i], has, TimesOneX(f.SampleSectors[i], f.SampleMicroseconds[i], f.Family))) {
      return p.Contradiction(SpanText("sample", i, "'s times_1x is not its speed's"));
    }
  }
  bool verdict = IsVerdict(f.InferredRotation());
  if (!(d.Rotation == f.RotationWord()) || !SameGiven(d.OuterToInner, verdict, f.OuterToInner())) {
    return p.Contradiction("the rotation is not what its speeds say");
  }
  TextSink spark;
  PutSparkline(spark, f, kUtf8Glyphs);
  if (!(d.Sparkline == spark.text)) return p.Contradiction("the sparkline is not its speeds'");
  if (!SameGiven(d.ReadTimeHundredths, true, DivideRounded(f.ReadMicroseconds, 10)) ||
      !SameGiven(d.CpuTenths, f.ProcessorKnown, f.ProcessorPermille())) {
    return p.Contradiction("read_time_ms or cpu_percent is not its time's");
  }
  return true;
}

// What a drive's identity says of itself agrees: the capabilities page's figures all there or
// none, the stated speed's multiple of 1x its own.
bool IdentityAgrees(Parser& p, const Identity& id, const Derived& d) {
  if (d.Capabilities[0] != d.Capabilities[1] || d.Capabilities[0] != d.Capabilities[2]) {
    return p.Contradiction("the capabilities page's figures are neither all there nor all null");
  }
  MediumFamily family = KindOfMedium(id).Family;
  bool has = id.HasCapabilities && family != MediumFamily::kUnknown;
  if (!SameGiven(d.MaxTimes, has, StatedTimesOneXHundredths(id.MaxReadKilobytes, family))) {
    return p.Contradiction("max_read_speed_times_1x is not the stated speed's");
  }
  return true;
}

// A drive read in full: its figures against each other, the disc and the run's settings.
bool FiguresAgree(Parser& p, DriveEntry& e, const Settings& s, const Derived& d) {
  DriveFigures& f = e.Figures;
  if (!e.Id.HasCapacity || e.Id.SectorBytes != kSectorBytes) return p.Contradiction("figures of a disc of no known size");
  if (f.Scan != s.Scan) return p.Contradiction("its mode is not the run's");
  ZonePlan zones;
  return SpansAgree(p, e, s, d, zones) && SectorsAgree(p, e, d, zones) && PhasesAgree(p, f) &&
         DerivedAgree(p, f, d);
}

bool Drive(Parser& p, Token v, DriveEntry& e, const Settings& s) {
  bool result = false;
  Derived d;
  // The figures' members, with the identity's: only a drive read has them, and has them all.
  bool ok = p.Object(v, kIdentityMembers, [&](const Text& key, Token t) {
    if (key == "result") {
      result = true;
      return Took(p.Word(t, OutcomeName, 7, e.Result));
    }
    if (key == "note") return Took(p.String(t, e.Note));
    int taken = IdentityMember(p, key, t, e.Id, d);
    if (taken != 0) return taken;
    int figure = FigureIndex(key);
    if (figure >= 0) d.FiguresSeen |= uint64_t{1} << figure;
    return Figure(p, key, t, e.Figures, d);
  });
  if (!ok || !result || !IdentityAgrees(p, e.Id, d)) return false;
  if (!Ran(e)) return d.FiguresSeen == 0 || p.Contradiction("figures of a drive that was not read");
  for (int i = 0; kFigureMembers[i] != nullptr; ++i) {
    if ((d.FiguresSeen >> i & 1) == 0) return p.Contradiction(Text("member \"").Append(kFigureMembers[i]).Append("\" is missing"));
  }
  // What the test itself takes from the drive's identity.
  DriveFigures& f = e.Figures;
  f.Family = KindOfMedium(e.Id).Family;
  f.Capacity = e.Id.HasCapacity ? e.Id.Capacity : 0;
  f.Samples = f.Scan ? PlaceSamples(f.Capacity, e.Id.HasCapabilities ? e.Id.BufferKib : 0) : SamplePlan();
  return FiguresAgree(p, e, s, d);
}

struct Head {
  bool Program = false;
  bool HasFormat = false;
  uint64_t Format = 0;
  Settings Run;
};

// The program, the format and the run's settings, from a first pass over the top object's
// members, so that each drive can be held to the settings wherever they stand.
Reading Kind(const char* bytes, uint32_t length, Head& head) {
  static constexpr const char* kNone[] = {nullptr};
  Parser p(bytes, length);
  Token first = p.Next();
  if (first == Token::kError || first == Token::kEnd) return Reading::kNotJson;
  bool ok = p.Object(first, kNone, [&](const Text& key, Token t) {
    if (key == "program") {
      head.Program = t == Token::kString && p.LastString() == "korvo-drive";
      return 0;
    }
    if (key == "format") {
      head.HasFormat = p.Whole(t, UINT32_MAX, head.Format);
      return 0;
    }
    if (key == "zone_bytes") {
      uint64_t bytes_ = 0;
      if (p.Whole(t, UINT32_MAX, bytes_)) head.Run.ZoneBytes = static_cast<uint32_t>(bytes_);
      return 0;
    }
    if (key == "scan") {
      head.Run.Scan = t == Token::kTrue;
      return 0;
    }
    return 0;
  });
  // A member there twice is left to the second pass, which says which.
  if (!ok && p.Broken()) return Reading::kNotJson;
  if (ok && p.Next() != Token::kEnd) return Reading::kNotJson;
  if (!head.Program) return Reading::kForeign;
  if (!head.HasFormat || head.Format < kDocumentFormat) return Reading::kOlder;
  if (head.Format > kDocumentFormat) return Reading::kNewer;
  return Reading::kRead;
}

constexpr const char* kTopMembers[] = {"program", "format", "version", "date", "kernel", "zone_bytes",
                                       "random_start_value", "scan", "time_limit_s", "drives", "interrupted",
                                       "exit_code", nullptr};

}  // namespace

Reading ReadDocument(const char* bytes, uint32_t length, SavedRun& run, DriveEntry* entries, uint8_t room,
                     uint8_t& count, Text& detail, RangeRoom* map_room) {
  count = 0;
  Head head;
  Reading kind = Kind(bytes, length, head);
  switch (kind) {
    case Reading::kNotJson: detail = "not JSON, or cut short"; return kind;
    case Reading::kForeign: detail = "no korvo-drive document"; return kind;
    case Reading::kOlder: detail = "written by an older korvo-drive"; return kind;
    case Reading::kNewer: detail = "written by a newer korvo-drive"; return kind;
    default: break;
  }
  Parser p(bytes, length);
  bool too_many = false;
  bool ended = false;  // the drives read whole, so that a fault after them is not one of theirs
  RunFacts& facts = run.Facts;
  bool ok = kind == Reading::kRead && p.Object(p.Next(), kTopMembers, [&](const Text& key, Token t) {
    if (key == "program" || key == "format") return 0;  // the first pass read them
    if (key == "version") return Took(p.String(t, facts.Version));
    if (key == "date") return Took(p.String(t, facts.Date));
    if (key == "kernel") return Took(p.String(t, facts.Kernel));
    if (key == "zone_bytes") return Took(p.Number(t, facts.ZoneBytes) && facts.ZoneBytes % kSectorBytes == 0);
    if (key == "random_start_value") return Took(p.Number(t, facts.SeekStart));
    if (key == "scan") return Took(p.Flag(t, facts.Scan));
    if (key == "time_limit_s") {
      bool has = false;
      return Took(p.NumberOrNull(t, has, facts.TimeLimitSeconds) && (!has || facts.TimeLimitSeconds != 0));
    }
    if (key == "interrupted") return Took(p.String(t, run.Interrupted));
    if (key == "exit_code") return Took(p.Number(t, run.ExitCode));
    if (key != "drives") return 0;
    bool whole = p.Array(t, [&](uint16_t i, Token u) {
      if (i >= room) {
        too_many = true;
        return false;
      }
      entries[i] = DriveEntry();
      entries[i].Figures.Map.GrowInto(map_room);
      count = static_cast<uint8_t>(i + 1);
      return Drive(p, u, entries[i], head.Run);
    });
    ended = whole;
    return Took(whole);
  });
  if (too_many) {
    detail = "more drives than korvo-drive reads (";
    detail.AppendNumber(room).AppendChar(')');
    return Reading::kTooMany;
  }
  if (ok) {
    // The exit code is the drives' (or the interrupt's), or what writing the outputs raised it to.
    uint8_t code = RunExitCode(entries, count, run.Interrupted.Empty() ? 0 : run.ExitCode);
    bool interrupt_code = run.Interrupted.Empty() == (run.ExitCode < 128);
    if (!interrupt_code || (run.ExitCode != code && !(run.ExitCode == exit_code::kOutput && code < exit_code::kOutput))) {
      p.Contradiction("exit_code is not what its drives' endings give");
      ended = true;
      ok = false;
    }
  }
  if (ok) return Reading::kRead;
  detail.Clear();
  if (count != 0 && !ended) detail.Append("drive ").AppendNumber(count).Append(": ");
  detail.Append(p.Problem());
  return p.Broken() ? Reading::kNotJson : Reading::kDamaged;
}

}  // namespace korvo::drive
