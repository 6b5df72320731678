#include "drive/saved_runs/map_file.h"

namespace korvo::drive {

namespace {

constexpr const char kDiscComment[] = "# korvo-drive disc: ";
// The most bytes a map of a disc of 2048-byte sectors, numbered in 32 bits, may cover.
constexpr uint64_t kMostBytes = uint64_t{0xFFFFFFFFu} * kSectorBytes;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// One line of the map, walked word by word.
struct Line {
  const char* At;
  const char* End;

  void SkipBlanks() {
    while (At < End && IsBlank(*At)) ++At;
  }
  bool Done() {
    SkipBlanks();
    return At == End;
  }
  // A number as ddrescue writes it (0x and hexadecimal digits) or in decimal, up to most.
  bool Number(uint64_t& value, uint64_t most) {
    SkipBlanks();
    uint32_t base = 10;
    if (End - At > 2 && At[0] == '0' && (At[1] == 'x' || At[1] == 'X')) {
      base = 16;
      At += 2;
    }
    const char* first = At;
    value = 0;
    for (; At < End && !IsBlank(*At); ++At) {
      char c = *At;
      uint32_t digit = c >= '0' && c <= '9'   ? c - '0'
                       : c >= 'a' && c <= 'f' ? c - 'a' + 10
                       : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : 99;
      if (digit >= base || value > (most - digit) / base) return false;
      value = value * base + digit;
    }
    return At > first;
  }
  // One character standing alone, one of those in allowed.
  bool Status(char& status, const char* allowed) {
    SkipBlanks();
    if (At == End || (At + 1 < End && !IsBlank(At[1]))) return false;
    for (const char* a = allowed; *a != '\0'; ++a) {
      if (*At == *a) {
        status = *At++;
        return true;
      }
    }
    return false;
  }
};

MapReading Refuse(Text& why, uint32_t line, const char* what) {
  why = "line ";
  why.AppendNumber(line).Append(": ").Append(what);
  return MapReading::kNotAMap;
}

SectorState StateOf(char status) {
  switch (status) {
    case '?': return SectorState::kUntried;
    case '*': return SectorState::kFailed;
    case '/': return SectorState::kTrimmed;
    case '-': return SectorState::kUnreadable;
    default: return SectorState::kRead;
  }
}

char StatusOf(SectorState state) {
  switch (state) {
    case SectorState::kUntried: return '?';
    case SectorState::kFailed: return '*';
    case SectorState::kTrimmed: return '/';
    case SectorState::kUnreadable: return '-';
    case SectorState::kRead: break;
  }
  return '+';
}

// [from, to) in bytes into the map as status: whole sectors take its state; a sector covered in
// part is not finished, and is trimmed at least, never unreadable or read on this part's word.
bool Mark(DiscMap& map, uint64_t from, uint64_t to, char status) {
  SectorState state = StateOf(status);
  if (state == SectorState::kRead) return true;
  uint32_t first = static_cast<uint32_t>(from / kSectorBytes);
  uint32_t end = static_cast<uint32_t>((to + kSectorBytes - 1) / kSectorBytes);
  SectorState part = state == SectorState::kUnreadable ? SectorState::kTrimmed : state;
  uint32_t whole_first = from % kSectorBytes == 0 ? first : first + 1;
  uint32_t whole_end = to % kSectorBytes == 0 ? end : end - 1;
  if (whole_first > whole_end) whole_first = whole_end;  // one sector, covered in part
  if (whole_first > first && !map.Set(first, 1, part)) return false;
  if (!map.Set(whole_first, whole_end - whole_first, state)) return false;
  return whole_end == end || map.Set(end - 1, 1, part);
}

// "0x0001F400": ddrescue's hexadecimal, eight digits at least.
void AppendHex(Text& t, uint64_t value) {
  char digits[16];
  uint8_t n = 0;
  do {
    digits[n++] = "0123456789ABCDEF"[value & 15];
    value >>= 4;
  } while (value != 0);
  t.Append("0x");
  for (uint8_t i = n; i < 8; ++i) t.AppendChar('0');
  while (n > 0) t.AppendChar(digits[--n]);
}

void PutText(Sink& out, const Text& t) { out.Put(t.Data(), t.Length()); }

void PutRange(Sink& out, uint64_t first, uint64_t count, char status) {
  Text t;
  AppendHex(t, first * kSectorBytes);
  t.Append("  ");
  AppendHex(t, count * kSectorBytes);
  t.Append("  ").AppendChar(status).AppendChar('\n');
  PutText(out, t);
}

}  // namespace

MapReading ReadMap(const char* bytes, uint32_t length, DiscMap& map, MapHead& head, Text& why) {
  head = MapHead();
  const char* at = bytes;
  const char* end = bytes + length;
  bool status_seen = false;
  uint64_t next = 0;
  for (uint32_t number = 1; at < end; ++number) {
    const char* stop = at;
    while (stop < end && *stop != '\n') ++stop;
    Line line{at, stop};
    at = stop < end ? stop + 1 : stop;
    if (line.Done()) continue;
    if (*line.At == '#') {
      uint32_t n = sizeof kDiscComment - 1;
      bool disc = static_cast<uint32_t>(stop - line.At) >= n;
      for (uint32_t i = 0; disc && i < n; ++i) disc = line.At[i] == kDiscComment[i];
      if (disc) {
        const char* text = line.At + n;
        const char* last = stop;
        while (last > text && IsBlank(last[-1])) --last;
        uint32_t n_text = static_cast<uint32_t>(last - text);
        // Cut to what a Text holds, and to no blank at its end, so that it reads back the same.
        if (n_text > Text::kMax) n_text = Text::kMax;
        while (n_text > 0 && IsBlank(text[n_text - 1])) --n_text;
        head.Disc.Clear();
        head.Disc.Append(text, static_cast<uint16_t>(n_text));
      }
      continue;
    }
    for (const char* c = line.At; c < stop; ++c) {
      if (*c == '\0') return Refuse(why, number, "a zero byte");
    }
    if (!status_seen) {
      uint64_t pass = 1;
      if (!line.Number(head.Position, kMostBytes)) return Refuse(why, number, "no current position");
      if (!line.Status(head.Status, "?*/-FG+")) return Refuse(why, number, "its status is none of ? * / - F G +");
      if (!line.Done() && !line.Number(pass, 0xFFFFFFFFu)) return Refuse(why, number, "its pass is no number");
      if (!line.Done()) return Refuse(why, number, "more than a position, a status and a pass");
      head.Pass = static_cast<uint32_t>(pass);
      status_seen = true;
      continue;
    }
    uint64_t pos = 0;
    uint64_t size = 0;
    char status = '?';
    if (!line.Number(pos, kMostBytes) || !line.Number(size, kMostBytes)) {
      return Refuse(why, number, "no position and size of a disc's bytes");
    }
    if (!line.Status(status, "+?*/-")) return Refuse(why, number, "its status is none of + ? * / -");
    if (!line.Done()) return Refuse(why, number, "more than a position, a size and a status");
    if (pos != next) return Refuse(why, number, next == 0 ? "the map does not start at 0" : "a gap or an overlap");
    if (size > kMostBytes - pos) return Refuse(why, number, "past the end of any disc");
    if (!Mark(map, pos, pos + size, status)) {
      why = "more ranges than a map can hold";
      return MapReading::kNoRoom;
    }
    next = pos + size;
  }
  if (!status_seen) {
    why = "no current position and status";
    return MapReading::kNotAMap;
  }
  head.Bytes = next;
  return MapReading::kRead;
}

Text DiscWords(uint32_t sectors, const Identity& id) {
  Text t;
  t.AppendNumber(sectors).Append(sectors == 1 ? " sector" : " sectors");
  uint8_t tracks = id.Toc.Count();
  if (tracks != 0) {
    t.Append(", tracks ").AppendNumber(id.Toc.FirstTrack).AppendChar('-').AppendNumber(id.Toc.LastTrack);
    t.Append(", lead-out ").AppendNumber(id.Toc.LeadOut);
  }
  if (!id.Label.Empty()) t.Append(", label \"").Append(id.Label).AppendChar('"');
  // One comment line, read back as written: a control byte of the label could end the line (and
  // what followed would be read as ranges), and a cut may leave a blank at the end, which the
  // reader drops; either way a run would no longer know its own map.
  Text words;
  uint16_t n = t.Length();
  while (n > 0 && IsBlank(t.CStr()[n - 1])) --n;
  for (uint16_t i = 0; i < n; ++i) {
    auto c = static_cast<uint8_t>(t.CStr()[i]);
    words.AppendChar(c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c));
  }
  return words;
}

void WriteMap(Sink& out, const DiscMap& map, uint32_t sectors, const MapHead& head, const char* program) {
  // A line at a time: the disc's words alone may fill a Text.
  Text t("# Mapfile. Created by ");
  t.Append(program).AppendChar('\n');
  PutText(out, t);
  if (!head.Disc.Empty()) {
    PutString(out, kDiscComment);
    PutText(out, head.Disc);
    PutString(out, "\n");
  }
  PutString(out, "# current_pos  current_status  current_pass\n");
  t.Clear();
  AppendHex(t, head.Position);
  t.Append("     ").AppendChar(head.Status).Append("               ").AppendNumber(head.Pass).AppendChar('\n');
  PutText(out, t);
  PutString(out, "#      pos        size  status\n");
  uint64_t at = 0;
  SectorRange r;
  for (uint32_t i = 0; map.Range(i, r) && r.First < sectors; ++i) {
    if (r.First > at) PutRange(out, at, r.First - at, '+');
    uint64_t count = uint64_t{r.First} + r.Count > sectors ? sectors - r.First : r.Count;
    PutRange(out, r.First, count, StatusOf(r.State));
    at = r.First + count;
  }
  if (at < sectors || sectors == 0) PutRange(out, at, sectors - at, '+');
}

}  // namespace korvo::drive
