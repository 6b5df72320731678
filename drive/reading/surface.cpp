#include "drive/reading/surface.h"

namespace korvo::drive {

namespace {

constexpr uint64_t kSecond = 1000000;
// Ranges kept free in the map for what a stop still has to mark untried.
constexpr uint16_t kReserve = 12;

uint32_t Least(uint32_t a, uint32_t b) { return a < b ? a : b; }

// The longest jump within a span: a 32nd of it, one request at least.
uint32_t JumpMost(uint32_t from, uint32_t to) {
  uint32_t most = (to - from) / 32;
  most -= most % kRequestSectors;
  return most < kRequestSectors ? kRequestSectors : most;
}

uint32_t NextJump(uint32_t jump, uint32_t most) {
  if (jump == 0) return kRequestSectors;
  return jump >= most / 2 ? most : jump * 2;
}

}  // namespace

SectorRead ReadSector(DrivePort& port, uint32_t lba) {
  SectorRead r;
  uint64_t before = port.Microseconds();
  r.Result = port.Read(lba, 1);
  r.FirstMicroseconds = port.Microseconds() - before;
  r.FirstRead = r.Result == ReadResult::kOk;
  if (r.Result == ReadResult::kUnreadable) r.Result = port.Read(lba, 1);
  return r;
}

bool EndsTest(ReadResult r) {
  return r == ReadResult::kMediumGone || r == ReadResult::kDriveGone || r == ReadResult::kMediumChanged;
}

Halt HaltOf(ReadResult r) {
  switch (r) {
    case ReadResult::kDriveGone: return Halt::kDriveGone;
    case ReadResult::kMediumGone: return Halt::kMediumGone;
    case ReadResult::kMediumChanged: return Halt::kMediumChanged;
    default: return Halt::kNone;
  }
}

TimeBudget::TimeBudget(DrivePort& port, StopRequest& stop, uint32_t limit_seconds)
    : port_(port), stop_(stop), start_(port.Microseconds()), given_(uint64_t{limit_seconds} * kSecond) {}

void TimeBudget::Learn(uint32_t sectors, uint64_t microseconds) {
  learned_sectors_ += sectors;
  learned_microseconds_ += microseconds;
}

uint64_t TimeBudget::LimitMicroseconds() const {
  if (given_ != 0) return given_;
  uint64_t least = uint64_t{kLeastLimitSeconds} * kSecond;
  if (learned_sectors_ == 0) return least;
  uint64_t reading = planned_ * (learned_microseconds_ / learned_sectors_) +
                     planned_ * (learned_microseconds_ % learned_sectors_) / learned_sectors_;
  uint64_t limit = reading * kLimitTimesReading;
  return limit > least ? limit : least;
}

uint64_t TimeBudget::LeftMicroseconds() {
  uint64_t elapsed = ElapsedMicroseconds();
  uint64_t limit = LimitMicroseconds();
  return elapsed < limit ? limit - elapsed : 0;
}

Halt TimeBudget::Check() {
  if (stop_.Requested()) return Halt::kInterrupted;
  return LeftMicroseconds() == 0 ? Halt::kTimeLimit : Halt::kNone;
}

Halt SurfaceReader::Save() {
  saved_at_ = port_.Microseconds();
  if (keeper_ != nullptr && !unkept_ && !keeper_->Save(map_)) unkept_ = true;
  return unkept_ ? Halt::kNotKept : Halt::kNone;
}

Halt SurfaceReader::Check() {
  if (unkept_) return Halt::kNotKept;
  if (keeper_ != nullptr && port_.Microseconds() - saved_at_ >= kSaveMicroseconds && Save() != Halt::kNone) {
    return Halt::kNotKept;
  }
  if (!full_ && !map_.Room(kReserve)) map_.Coarsen();
  if (full_ || !map_.Room(kReserve)) {
    full_ = true;
    return Halt::kMapFull;
  }
  return budget_.Check();
}

bool SurfaceReader::Note(uint32_t first, uint32_t count, SectorState state) {
  if (map_.Set(first, count, state)) return true;
  full_ = true;
  return false;
}

bool SurfaceReader::NoteRead(uint32_t first, uint32_t count) {
  if (keeper_ != nullptr && !keeper_->Keep(first, count, port_.Bytes())) {
    unkept_ = true;
    return false;
  }
  Note(first, count, SectorState::kRead);
  return true;
}

ReadResult SurfaceReader::ReadAlone(uint32_t lba) {
  ReadResult r = ReadSector(port_, lba).Result;
  if (r == ReadResult::kOk && !NoteRead(lba, 1)) return ReadResult::kUnreadable;
  if (r == ReadResult::kUnreadable) Note(lba, 1, SectorState::kUnreadable);
  return r;
}

// watcher gets each request's time when timed; done counts the span's sectors dealt with.
Halt SurfaceReader::Forward(uint32_t from, uint32_t to, ReadWatcher* watcher, uint64_t& done) {
  uint32_t most = JumpMost(from, to);
  uint32_t jump = 0;
  uint32_t at = from;
  while (at < to) {
    Halt h = Check();
    if (h != Halt::kNone) {
      Note(at, to - at, SectorState::kUntried);
      return h;
    }
    uint32_t n = Least(kRequestSectors, to - at);
    uint64_t before = port_.Microseconds();
    ReadResult r = port_.Read(at, static_cast<uint16_t>(n));
    uint64_t took = port_.Microseconds() - before;
    if (r == ReadResult::kOk) {
      if (map_.Ranges() != 0 && !NoteRead(at, n)) {
        Note(at, to - at, SectorState::kUntried);
        return Halt::kNotKept;
      }
      budget_.Learn(n, took);
      if (watcher != nullptr) watcher->Took(at, n, took, true);
      jump = 0;
      at += n;
      done += n;
    } else if (r == ReadResult::kUnreadable) {
      if (watcher != nullptr) watcher->Took(at, n, took, false);
      Note(at, n, SectorState::kFailed);
      jump = NextJump(jump, most);
      uint32_t next = to - (at + n) > jump ? at + n + jump : to;
      Note(at + n, next - (at + n), SectorState::kUntried);
      done += next - at;
      at = next;
    } else {
      Note(at, to - at, SectorState::kUntried);
      return HaltOf(r);
    }
    if (watcher != nullptr) watcher->Progress(done);
  }
  return Halt::kNone;
}

// The same from the span's end toward its start; what it jumps over stays untried.
Halt SurfaceReader::Backward(uint32_t from, uint32_t to) {
  uint32_t most = JumpMost(from, to);
  uint32_t jump = 0;
  uint32_t end = to;
  while (end > from) {
    Halt h = Check();
    if (h != Halt::kNone) return h;
    uint32_t n = Least(kRequestSectors, end - from);
    uint32_t start = end - n;
    ReadResult r = port_.Read(start, static_cast<uint16_t>(n));
    if (r == ReadResult::kOk) {
      if (!NoteRead(start, n)) return Halt::kNotKept;
      jump = 0;
      end = start;
    } else if (r == ReadResult::kUnreadable) {
      Note(start, n, SectorState::kFailed);
      jump = NextJump(jump, most);
      end = start - from > jump ? start - jump : from;
    } else {
      return HaltOf(r);
    }
  }
  return Halt::kNone;
}

Halt SurfaceReader::Sweep(uint32_t from, uint32_t to, ReadWatcher& watcher) {
  uint64_t done = 0;
  return Forward(from, to, &watcher, done);
}

uint32_t SurfaceReader::Pending(uint32_t from, uint32_t to) const {
  return map_.CountIn(SectorState::kUntried, from, to) + map_.CountIn(SectorState::kFailed, from, to) +
         map_.CountIn(SectorState::kTrimmed, from, to);
}

// Round after round over what is untried, back to front, then front to back, and so on:
// each round reads at least the end of every untried range, so the untried part shrinks.
Halt SurfaceReader::UntriedRounds(uint32_t from, uint32_t to, ReadWatcher& watcher, uint32_t pending) {
  bool backward = true;
  SectorRange r;
  uint64_t ignored = 0;
  while (map_.FirstIn(SectorState::kUntried, from, to, r)) {
    uint32_t limit = backward ? to : from;
    while (backward ? map_.LastIn(SectorState::kUntried, from, limit, r)
                    : map_.FirstIn(SectorState::kUntried, limit, to, r)) {
      Halt h = backward ? Backward(r.First, r.First + r.Count)
                        : Forward(r.First, r.First + r.Count, nullptr, ignored);
      if (h != Halt::kNone) return h;
      limit = backward ? r.First : r.First + r.Count;
      watcher.Progress(pending - Pending(from, to));
    }
    backward = !backward;
  }
  return Halt::kNone;
}

// Each failed range read sector by sector from either end until a sector fails there.
Halt SurfaceReader::Trim(uint32_t from, uint32_t to, ReadWatcher& watcher, uint32_t pending) {
  SectorRange r;
  uint32_t at = from;
  while (map_.FirstIn(SectorState::kFailed, at, to, r)) {
    uint32_t first = r.First;
    uint32_t last = r.Last();
    for (bool ahead = true;; ahead = !ahead) {
      for (;;) {
        if (first > last) break;
        Halt h = Check();
        if (h != Halt::kNone) return h;
        ReadResult x = ReadAlone(ahead ? first : last);
        if (EndsTest(x)) return HaltOf(x);
        watcher.Progress(pending - Pending(from, to));
        if (x == ReadResult::kUnreadable) break;
        if (ahead) {
          ++first;
        } else {
          --last;
        }
      }
      if (!ahead || first >= last) break;
      // The sector that stopped the way ahead is known; the way back stops short of it.
      ++first;
    }
    // Its inside is left to scrape.
    if (first <= last) Note(first, last - first + 1, SectorState::kTrimmed);
    at = r.First + r.Count;
  }
  return Halt::kNone;
}

// What trimming left of every failed region, each sector alone, as long as the time lasts:
// the shortest regions first, in rounds of twice the length, each round front to back, since a
// short region between sectors read is likelier a scratch than damage. What the map could not
// tell apart (coarsened, still failed) is scraped in the same rounds.
Halt SurfaceReader::ScrapeRounds(uint32_t from, uint32_t to, ReadWatcher& watcher, uint32_t pending) {
  for (uint64_t longest = 1;; longest *= 2) {
    bool longer = false;
    for (uint32_t at = from; at < to;) {
      SectorRange r;
      SectorRange f;
      bool trimmed = map_.FirstIn(SectorState::kTrimmed, at, to, r);
      if (map_.FirstIn(SectorState::kFailed, at, to, f) && (!trimmed || f.First < r.First)) {
        r = f;
        trimmed = true;
      }
      if (!trimmed) break;
      at = r.First + r.Count;
      if (r.Count > longest) {
        longer = true;
        continue;
      }
      for (uint32_t lba = r.First; lba < at; ++lba) {
        Halt h = Check();
        if (h != Halt::kNone) return h;
        ReadResult x = ReadAlone(lba);
        if (EndsTest(x)) return HaltOf(x);
        if (unkept_) return Halt::kNotKept;
        watcher.Progress(pending - Pending(from, to));
      }
    }
    if (!longer) return Halt::kNone;
  }
}

Halt SurfaceReader::Repair(uint32_t from, uint32_t to, ReadWatcher& watcher) {
  uint32_t pending = Pending(from, to);
  Halt h = UntriedRounds(from, to, watcher, pending);
  if (h == Halt::kNone) h = Trim(from, to, watcher, pending);
  return h;
}

Halt SurfaceReader::Scrape(uint32_t from, uint32_t to, ReadWatcher& watcher) {
  return ScrapeRounds(from, to, watcher, Pending(from, to));
}

}  // namespace korvo::drive
