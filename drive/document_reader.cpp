/*
 * Turns a saved korvo-drive JSON document back into run facts and drive entries. ReadDocument
 * first has Kind pass over the bytes to settle whether they are whole JSON, from this program and
 * in the current format, then makes a second pass that stores the values. Both passes use Parser,
 * which walks objects and arrays and hands each value's first token to a handler, which must
 * consume just that value. Failures travel up as false or -1, while the parser remembers a syntax
 * error or the refused member for the final message. Values go straight into the caller's
 * structures, so a failed read leaves them partly filled.
 */
#include "drive/document_reader.h"

#include "drive/json_reader.h"
#include "drive/media.h"

namespace korvo::drive {

namespace {

using Token = JsonReader::Token;

// The enum value whose name is word, among the first count; false when none is.
template <typename E>
bool Named(const Text& word, const char* (*name)(E), uint8_t count, E& out) {
  // Values are tried from 0 to count - 1, so count has to grow with the enum, or its newest names
  // are refused. A value without a name is skipped and does not end the search.
  for (uint8_t i = 0; i < count; ++i) {
    const char* n = name(static_cast<E>(i));
    if (n != nullptr && word == n) {
      out = static_cast<E>(i);
      return true;
    }
  }
  return false;
}

// One pass over the document. Each member's handler reads its value from the token it starts
// with; a member this version does not know is passed over.
class Parser {
 public:
  Parser(const char* bytes, uint32_t length) : r_(bytes, length) {}

  Token Next() { return r_.Next(); }
  bool Broken() const { return broken_; }
  const Text& BadMember() const { return bad_; }

  // Calls take(key, first) for each member of the object that begins with first; take returns
  // false for a value it cannot use. False when the object is not whole or a value was refused.
  template <typename F>
  bool Object(Token first, F&& take) {
    // A value of the wrong kind is well-formed JSON, so it is refused and does not count as
    // broken.
    if (first != Token::kBeginObject) return Refuse();
    for (;;) {
      Token t = r_.Next();
      if (t == Token::kEndObject) return true;
      if (t != Token::kKey) return Break();
      // A copy, because the reader's string is replaced as soon as the value turns out to be a
      // string too, and the key is still needed below to name a refused member.
      Text key = r_.String();
      Token value = r_.Next();
      if (value == Token::kError || value == Token::kEnd) return Break();
      int taken = take(key, value);
      // The objects around this one come through here as well while the failure travels up;
      // RefuseMember keeps the name that the innermost one gave.
      if (taken < 0) return RefuseMember(key);
      // A handler that returns 0 must not have read further, since the skip starts from the
      // value's first token.
      if (taken == 0 && !r_.Skip(value)) return Break();
      // Stops also when a handler reported success although something nested inside its value had
      // failed.
      if (broken_ || !bad_.Empty()) return false;
    }
  }

  // Calls take(index, first) for each element of the array that begins with first.
  template <typename F>
  bool Array(Token first, F&& take) {
    if (first != Token::kBeginArray) return Refuse();
    for (uint16_t i = 0;; ++i) {
      Token t = r_.Next();
      if (t == Token::kEndArray) return true;
      if (t == Token::kError || t == Token::kEnd) return Break();
      // The array records no name of its own here: the object that holds it sees the refusal and
      // names the member, as with a list that has too many elements.
      if (!take(i, t)) return false;
    }
  }

  // The value times 10 to the power of decimals, as an integer no greater than most. With decimals
  // 2, a value of 12.34 arrives as 1234.
  bool Whole(Token v, uint64_t most, uint64_t& out, uint8_t decimals = 0) {
    return v == Token::kNumber && r_.Number(decimals, out) && out <= most;
  }
  template <typename N>
  bool Number(Token v, N& out) {
    uint64_t n = 0;
    // The bound is the largest value of N, 255 for uint8_t, so the cast below never cuts a number
    // short. N has to be unsigned: all ones in a signed type is -1, which would become the largest
    // 64-bit bound.
    if (!Whole(v, static_cast<N>(~N{0}), n)) return false;
    out = static_cast<N>(n);
    return true;
  }
  // A number or null; has says which.
  template <typename N>
  bool NumberOrNull(Token v, bool& has, N& out) {
    // Set before the number is checked, so has means something only when the call returns true.
    // Null stores 0, which lets callers without a flag of their own ignore has.
    has = v != Token::kNull;
    if (!has) out = 0;
    return !has || Number(v, out);
  }
  bool String(Token v, Text& out) {
    // Null counts as an empty text, so a reader of the field cannot tell the two apart.
    if (v == Token::kNull) {
      out.Clear();
      return true;
    }
    if (v != Token::kString) return false;
    out = r_.String();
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
    // The bound keeps the multiplication by 10 within 64 bits. For example, 12.34 ms is read as
    // 1234 hundredths and becomes 12340 microseconds.
    if (!Whole(v, UINT64_MAX / 10, hundredths, 2)) return false;
    microseconds = hundredths * 10;
    return true;
  }
  template <typename E>
  bool Word(Token v, const char* (*name)(E), uint8_t count, E& out) {
    // The token check comes first because the reader's string belongs to this value only when the
    // token is a string.
    return v == Token::kString && Named(r_.String(), name, count, out);
  }
  bool Skip(Token v) { return r_.Skip(v); }
  const Text& LastString() const { return r_.String(); }

 private:
  bool Break() {
    broken_ = true;
    return false;
  }
  bool Refuse() {
    // The parser does not know the member's name at this depth, so "?" holds the place until the
    // enclosing object calls RefuseMember.
    if (bad_.Empty()) bad_ = "?";
    return false;
  }
  bool RefuseMember(const Text& key) {
    // The first real name wins. If "zones" holds a number, Array leaves "?", the drive's object
    // replaces it with "zones", and the outer object's "drives" no longer changes it.
    if (bad_.Empty() || bad_ == "?") bad_ = key;
    return false;
  }

  JsonReader r_;
  // Set for JSON that is malformed or ends early, not for values of the wrong kind; Kind tells a
  // foreign document from a broken one by it.
  bool broken_ = false;
  Text bad_;  // the innermost member whose value could not be used
};

// Handlers return 1 for a member taken, 0 for one passed over, -1 for a value refused.
int Took(bool ok) { return ok ? 1 : -1; }

// A null medium is accepted and leaves the identity as it was, which for a drive means the
// defaults of a fresh DriveEntry.
bool Medium(Parser& p, Token v, Identity& id) {
  if (v == Token::kNull) return true;
  return p.Object(v, [&](const Text& key, Token t) {
    if (key == "profile") return Took(p.NumberOrNull(t, id.HasProfile, id.Profile));
    if (key == "sectors") return Took(p.NumberOrNull(t, id.HasCapacity, id.Capacity));
    if (key == "sector_bytes") {
      bool has = false;
      // SectorBytes has no flag beside it: null is stored as 0.
      return Took(p.NumberOrNull(t, has, id.SectorBytes));
    }
    return 0;
  });
}

bool Designator(Parser& p, Token v, Identity& id) {
  if (v == Token::kNull) return true;
  return p.Object(v, [&](const Text& key, Token t) {
    if (key == "type") return Took(p.Number(t, id.DesignatorType));
    if (key == "value") {
      Text value;
      if (!p.String(t, value)) return -1;
      // Designator is set from bytes and a length, hence the detour through a local text; a null
      // value sets it with length 0.
      id.Designator.Set(value.Data(), value.Length());
      return 1;
    }
    return 0;
  });
}

bool Profiles(Parser& p, Token v, Identity& id) {
  if (v == Token::kNull) return true;
  return p.Array(v, [&](uint16_t i, Token t) {
    if (i >= kMaxProfiles) return false;
    // The count includes the element now being read, so it already covers this one if its object
    // is refused. A list longer than kMaxProfiles is refused as a whole and not shortened.
    id.ProfileCount = static_cast<uint8_t>(i + 1);
    return p.Object(t, [&](const Text& key, Token u) {
      if (key == "profile") return Took(p.Number(u, id.Profiles[i]));
      return 0;
    });
  });
}

bool Abilities(Parser& p, Token v, Identity& id) {
  return p.Object(v, [&](const Text& key, Token t) {
    for (const AbilityName& a : kAbilityNames) {
      if (!(key == a.Key)) continue;
      // Each ability has three states: null sets neither bit, false sets only the bit in
      // AbilitiesKnown, and true sets it in both masks.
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

// Gathers the track in locals first, since its number, which decides the slot, may come after the
// other members.
bool Track(Parser& p, Token v, TableOfContents& toc) {
  uint8_t number = 0;
  uint8_t control = 0;
  uint32_t start = 0;
  bool ok = p.Object(v, [&](const Text& key, Token t) {
    if (key == "number") return Took(p.Number(t, number));
    if (key == "control") return Took(p.Number(t, control));
    if (key == "start_sector") return Took(p.Number(t, start));
    return 0;
  });
  // The slot is the distance from the first track: with FirstTrack 1, track 3 goes to slot 2. The
  // check uses the limits read so far, so first_track and last_track must precede tracks in the
  // document.
  if (!ok || number < toc.FirstTrack || number > toc.LastTrack || number - toc.FirstTrack >= kMaxTracks) return false;
  toc.TrackStart[number - toc.FirstTrack] = start;
  toc.TrackControl[number - toc.FirstTrack] = control;
  return true;
}

bool Contents(Parser& p, Token v, TableOfContents& toc) {
  if (v == Token::kNull) return true;
  // An object, even an empty one, makes the contents known; null returns above and leaves Known
  // alone.
  toc.Known = true;
  bool has = false;
  return p.Object(v, [&](const Text& key, Token t) {
    if (key == "first_track") return Took(p.Number(t, toc.FirstTrack) && toc.FirstTrack != 0);
    // Compared with the first track read so far, which is why first_track has to come before
    // last_track.
    if (key == "last_track") return Took(p.Number(t, toc.LastTrack) && toc.LastTrack >= toc.FirstTrack);
    if (key == "sessions") return Took(p.NumberOrNull(t, has, toc.Sessions));
    if (key == "last_session_first_track") return Took(p.NumberOrNull(t, has, toc.LastSessionTrack));
    if (key == "lead_out") return Took(p.Number(t, toc.LeadOut));
    if (key == "tracks") return Took(p.Array(t, [&](uint16_t, Token u) { return Track(p, u, toc); }));
    return 0;
  });
}

// The speed members of a zone or a sample: its timing and its time.
int Speed(Parser& p, const Text& key, Token t, Timing& timing, uint64_t& microseconds) {
  if (key == "timing") return Took(p.Word(t, TimingName, 5, timing));
  if (key == "microseconds") return Took(p.Number(t, microseconds));
  return 0;
}

bool Zones(Parser& p, Token v, DriveFigures& f) {
  return p.Array(v, [&](uint16_t i, Token t) {
    // More zones than the array holds refuse the document, before the reference below is formed.
    if (i >= kZoneCount) return false;
    ZoneFigure& z = f.Zones[i];
    f.ZoneCount = static_cast<uint8_t>(i + 1);
    return p.Object(t, [&](const Text& key, Token u) {
      if (key == "first_sector") return Took(p.Number(u, z.Start));
      if (key == "sectors") return Took(p.Number(u, z.Sectors));
      if (key == "unreadable") return Took(p.Number(u, z.Unreadable));
      if (key == "not_read") return Took(p.Number(u, z.NotRead));
      return Speed(p, key, u, z.State, z.Microseconds);
    });
  });
}

bool Samples(Parser& p, Token v, DriveFigures& f) {
  return p.Array(v, [&](uint16_t i, Token t) {
    if (i >= kScanSamples) return false;
    f.Samples.Count = static_cast<uint16_t>(i + 1);
    // Read with 64 bits and capped at UINT32_MAX further down, so a very long time is stored as
    // the largest value instead of wrapping round to a short one.
    uint64_t microseconds = 0;
    uint32_t first = 0;
    uint32_t sectors = 0;
    bool ok = p.Object(t, [&](const Text& key, Token u) {
      if (key == "first_sector") return Took(p.Number(u, first));
      if (key == "sectors") return Took(p.Number(u, sectors));
      return Speed(p, key, u, f.SampleState[i], microseconds);
    });
    // The first sample sets the length for all; the position check below depends on it, so this
    // must come first. With 4096 sectors in sample 0, sample 2 has to begin at 8192.
    if (i == 0) f.Samples.Sectors = sectors;
    f.SampleMicroseconds[i] = static_cast<uint32_t>(microseconds > UINT32_MAX ? UINT32_MAX : microseconds);
    // Samples lie side by side from sector 0, all as long as the first but the last.
    return ok && first == uint32_t{i} * f.Samples.Sectors;
  });
}

bool Access(Parser& p, Token v, AccessFigure& a) {
  uint64_t average = 0;
  bool ok = p.Object(v, [&](const Text& key, Token t) {
    if (key == "reads") return Took(p.Number(t, a.Count));
    if (key == "average_ms") return Took(p.Milliseconds(t, average));
    if (key == "worst_ms") return Took(p.Milliseconds(t, a.WorstMicroseconds));
    return 0;
  });
  // The document gives the average, so the total is rebuilt, exact only to the average's two
  // decimals: 100 reads at 112.34 ms give 11234000 microseconds. It waits for the end of the
  // object because reads and average_ms may come in either order.
  a.TotalMicroseconds = average * a.Count;
  return ok;
}

bool AccessTimes(Parser& p, Token v, DriveFigures& f) {
  return p.Object(v, [&](const Text& key, Token t) {
    if (key == "state") return Took(p.Word(t, AccessStateName, 3, f.Access));
    if (key == "distance_sectors") return Took(p.Number(t, f.SeekDistance));
    if (key == "random") return Took(Access(p, t, f.Random));
    if (key == "third_stroke") return Took(Access(p, t, f.ThirdStroke));
    if (key == "full_stroke") return Took(Access(p, t, f.FullStroke));
    return 0;
  });
}

bool Burst(Parser& p, Token v, BurstFigure& b) {
  return p.Object(v, [&](const Text& key, Token t) {
    if (key == "state") return Took(p.Word(t, BurstStateName, 3, b.State));
    if (key == "reads") return Took(p.Number(t, b.Reads));
    if (key == "first_sector") return Took(p.Number(t, b.Start));
    // A read larger than kRequestSectors is refused here, so a burst that was accepted keeps
    // within that limit.
    if (key == "sectors_per_read") return Took(p.Number(t, b.Sectors) && b.Sectors <= kRequestSectors);
    if (key == "microseconds") return Took(p.Number(t, b.Microseconds));
    return 0;
  });
}

// A list of ranges; the state each range gets, or from "in_failed_reads" for the ones not read.
bool Ranges(Parser& p, Token v, RangeList& list, SectorState state) {
  return p.Array(v, [&](uint16_t i, Token t) {
    if (i >= kListedRanges) return false;
    SectorRange& r = list.List[i];
    list.Listed = static_cast<uint8_t>(i + 1);
    // The list's default state goes in before the members are read, so that in_failed_reads can
    // replace it whatever its position in the object.
    r.State = state;
    uint32_t last = 0;
    bool ok = p.Object(t, [&](const Text& key, Token u) {
      if (key == "first") return Took(p.Number(u, r.First));
      if (key == "last") return Took(p.Number(u, last));
      if (key == "count") return Took(p.Number(u, r.Count));
      if (key == "in_failed_reads") {
        bool failed = false;
        if (!p.Flag(u, failed)) return -1;
        r.State = failed ? SectorState::kFailed : SectorState::kUntried;
        return 1;
      }
      return 0;
    });
    // The end is given twice, as last and through first and count. Both must agree, and an empty
    // range is refused.
    return ok && r.Count != 0 && r.Last() == last;
  });
}

// The figures' members of a drive's object; 0 for a member that is none of them.
int Figure(Parser& p, const Text& key, Token t, DriveFigures& f) {
  if (key == "mode") {
    if (t != Token::kString) return -1;
    // Any mode other than these two words is refused, so Scan being false does mean zones.
    f.Scan = p.LastString() == "scan";
    return Took(f.Scan || p.LastString() == "zones");
  }
  if (key == "first_access_ms") {
    // Null says that the first access was not completed; its time is then left untouched.
    f.FirstAccessDone = t != Token::kNull;
    return Took(!f.FirstAccessDone || p.Milliseconds(t, f.FirstAccessMicroseconds));
  }
  if (key == "zones") return Took(Zones(p, t, f));
  if (key == "samples") return Took(Samples(p, t, f));
  if (key == "read_time_us") return Took(p.Number(t, f.ReadMicroseconds));
  if (key == "time_limit_s") return Took(p.Number(t, f.TimeLimitSeconds));
  if (key == "cpu_time_us") return Took(p.NumberOrNull(t, f.ProcessorKnown, f.ProcessorMicroseconds));
  if (key == "access") return Took(AccessTimes(p, t, f));
  if (key == "burst") return Took(Burst(p, t, f.Burst));
  if (key == "planned_sectors") return Took(p.Number(t, f.PlannedSectors));
  if (key == "sectors_read") return Took(p.Number(t, f.SectorsRead));
  if (key == "unreadable_count") return Took(p.Number(t, f.Unreadable.Sectors));
  if (key == "unreadable_ranges") return Took(Ranges(p, t, f.Unreadable, SectorState::kUnreadable));
  // The total is a member of its own because the list above holds at most kListedRanges entries,
  // and Listed counts only those.
  if (key == "unreadable_ranges_total") return Took(p.Number(t, f.Unreadable.Ranges));
  if (key == "not_read_count") return Took(p.Number(t, f.NotRead.Sectors));
  if (key == "not_read_ranges") return Took(Ranges(p, t, f.NotRead, SectorState::kUntried));
  if (key == "not_read_ranges_total") return Took(p.Number(t, f.NotRead.Ranges));
  return 0;
}

// The identity's members of a drive's object; 0 for a member that is none of them.
int IdentityMember(Parser& p, const Text& key, Token t, Identity& id) {
  if (key == "device") return Took(p.String(t, id.Device));
  if (key == "vendor") return Took(p.String(t, id.Vendor));
  if (key == "model") return Took(p.String(t, id.Model));
  if (key == "revision") return Took(p.String(t, id.Revision));
  if (key == "driver") return Took(p.String(t, id.Driver));
  if (key == "state") return Took(p.Word(t, StateName, 5, id.State));
  if (key == "volume_label") return Took(p.String(t, id.Label));
  if (key == "medium") return Took(Medium(p, t, id));
  // This number also decides HasCapabilities; the buffer size and current speed below have no flag
  // and become 0 when null.
  if (key == "max_read_speed_kBps") return Took(p.NumberOrNull(t, id.HasCapabilities, id.MaxReadKilobytes));
  if (key == "buffer_KiB") {
    bool has = false;
    return Took(p.NumberOrNull(t, has, id.BufferKib));
  }
  if (key == "current_read_speed_kBps") {
    bool has = false;
    return Took(p.NumberOrNull(t, has, id.CurrentReadKilobytes));
  }
  if (key == "serial_number") {
    Text serial;
    if (!p.String(t, serial)) return -1;
    id.Serial.Set(serial.Data(), serial.Length());
    return 1;
  }
  if (key == "designator") return Took(Designator(p, t, id));
  if (key == "profiles") return Took(Profiles(p, t, id));
  if (key == "capabilities") return Took(Abilities(p, t, id));
  if (key == "loading_mechanism") {
    // Word accepts strings only, so null needs its own way out, which keeps the mechanism's
    // default.
    if (t == Token::kNull) return 1;
    return Took(p.Word(t, LoadingName, 6, id.Mechanism));
  }
  if (key == "toc") return Took(Contents(p, t, id.Toc));
  return 0;
}

bool Drive(Parser& p, Token v, DriveEntry& e) {
  bool result = false;
  bool ok = p.Object(v, [&](const Text& key, Token t) {
    if (key == "result") {
      result = true;
      return Took(p.Word(t, OutcomeName, 7, e.Result));
    }
    if (key == "note") return Took(p.String(t, e.Note));
    // The identity is asked first, and a refusal (-1) also ends the search; only 0 lets the key go
    // on to the figures. A key known to both would therefore never reach Figure.
    int taken = IdentityMember(p, key, t, e.Id);
    return taken != 0 ? taken : Figure(p, key, t, e.Figures);
  });
  // A drive without a result is refused even if all its other members are good. No member is at
  // fault then, so the message names "drives".
  if (!ok || !result) return false;
  if (!Ran(e)) return true;
  // What the test itself takes from the drive's identity.
  DriveFigures& f = e.Figures;
  // These are derived only after the whole object is read, since the profile, capacity and samples
  // may come in any order.
  f.Family = e.Id.HasProfile ? KindOfProfile(e.Id.Profile).Family : MediumFamily::kUnknown;
  f.Capacity = e.Id.HasCapacity ? e.Id.Capacity : 0;
  // A scan of a disc too small to time has one sample, too short to time.
  f.Samples.Timeable = !(f.Samples.Count == 1 && f.SampleState[0] == Timing::kTooShort);
  return true;
}

// The program and the format, from a first pass over the top object's members.
Reading Kind(const char* bytes, uint32_t length) {
  Parser p(bytes, length);
  bool program = false;
  bool has_format = false;
  uint64_t format = 0;
  Token first = p.Next();
  if (first == Token::kError || first == Token::kEnd) return Reading::kNotJson;
  bool ok = p.Object(first, [&](const Text& key, Token t) {
    if (key == "program") {
      program = t == Token::kString && p.LastString() == "korvo-drive";
      return 1;
    }
    if (key == "format") {
      has_format = p.Whole(t, UINT32_MAX, format);
      return 1;
    }
    return 0;
  });
  // Well-formed JSON whose top value is not an object, such as a bare array, ends up as foreign.
  if (!ok) return p.Broken() ? Reading::kNotJson : Reading::kForeign;
  // Anything after the top object makes the whole text count as not JSON.
  if (p.Next() != Token::kEnd) return Reading::kNotJson;
  // The program is checked before the format, because a format number in another program's
  // document says nothing about age. A korvo-drive document without a usable format counts as
  // older.
  if (!program) return Reading::kForeign;
  if (!has_format || format < kDocumentFormat) return Reading::kOlder;
  if (format > kDocumentFormat) return Reading::kNewer;
  return Reading::kRead;
}

}  // namespace

// On success, the first count entries are filled. run is not reset here: members absent from the
// document keep the values the caller put there.
Reading ReadDocument(const char* bytes, uint32_t length, SavedRun& run, DriveEntry* entries, uint8_t capacity,
                     uint8_t& count, Text& detail) {
  count = 0;
  Reading kind = Kind(bytes, length);
  switch (kind) {
    case Reading::kNotJson: detail = "not JSON, or cut short"; return kind;
    case Reading::kForeign: detail = "no korvo-drive document"; return kind;
    case Reading::kOlder: detail = "written by an older korvo-drive"; return kind;
    case Reading::kNewer: detail = "written by a newer korvo-drive"; return kind;
    default: break;
  }
  Parser p(bytes, length);
  bool drives = false;
  bool too_many = false;
  RunFacts& facts = run.Facts;
  bool ok = p.Object(p.Next(), [&](const Text& key, Token t) {
    if (key == "version") return Took(p.String(t, facts.Version));
    if (key == "date") return Took(p.String(t, facts.Date));
    if (key == "kernel") return Took(p.String(t, facts.Kernel));
    if (key == "zone_bytes") return Took(p.Number(t, facts.ZoneBytes));
    if (key == "random_start_value") return Took(p.Number(t, facts.SeekStart));
    if (key == "scan") return Took(p.Flag(t, facts.Scan));
    if (key == "time_limit_s") {
      bool has = false;
      return Took(p.NumberOrNull(t, has, facts.TimeLimitSeconds));
    }
    if (key == "interrupted") return Took(p.String(t, run.Interrupted));
    if (key == "exit_code") return Took(p.Number(t, run.ExitCode));
    if (key != "drives") return 0;
    drives = true;
    return Took(p.Array(t, [&](uint16_t i, Token u) {
      if (i >= capacity) {
        too_many = true;
        return false;
      }
      // Clears what the caller's array held, because absent or null members leave their fields
      // alone and would otherwise show an earlier drive's figures.
      entries[i] = DriveEntry();
      // Set before the drive is read, so a failure inside it can be reported with its number,
      // counted from 1.
      count = static_cast<uint8_t>(i + 1);
      return Drive(p, u, entries[i]);
    }));
  });
  // Checked before the general failure, since refusing the extra drive also makes ok false and
  // would be reported as damage.
  if (too_many) {
    detail = "more drives than korvo-drive reads (";
    detail.AppendNumber(capacity).AppendChar(')');
    return Reading::kTooMany;
  }
  if (ok && drives) return Reading::kRead;
  detail = "member \"";
  // No recorded member means that the list of drives was missing, so that is the name shown.
  detail.Append(p.BadMember().Empty() ? "drives" : p.BadMember()).Append("\"");
  if (count != 0) detail.Append(" of drive ").AppendNumber(count);
  detail.Append(" is not what korvo-drive writes");
  return Reading::kDamaged;
}

}  // namespace korvo::drive
