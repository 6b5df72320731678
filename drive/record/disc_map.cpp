/*
 * Keeps a sorted table of sector ranges that never overlap, as three parallel arrays in the map's
 * own storage or in one lent block. Sectors that were read have no entry. Set finds the ranges it
 * touches through After, reserves places with Grow, then splits, raises, fills and joins. The
 * searches start from the same binary search. Each change of state also goes through Add or Take,
 * so the totals always match the table. Grow may switch arrays, so pointers from Firsts, Lengths
 * and States must be fetched after it.
 */
#include "drive/record/disc_map.h"

namespace korvo::drive {

namespace {

// Precedence is the numeric order of the enum: reordering its values would change which state
// survives a Set.
uint8_t Rank(SectorState s) { return static_cast<uint8_t>(s); }

bool StillToRead(SectorState s) { return s != SectorState::kRead && s != SectorState::kUnreadable; }

// The end is summed in 64 bits, so a count near the top cannot wrap. 100+50 against [120, 200)
// gives 30.
uint32_t Overlap(uint32_t first, uint32_t count, uint32_t from, uint32_t to) {
  uint64_t end = uint64_t{first} + count;
  uint64_t lo = first > from ? first : from;
  uint64_t hi = end < to ? end : to;
  return hi > lo ? static_cast<uint32_t>(hi - lo) : 0;
}

// count items from `from` to `to`, which may overlap: a table of 100,000 ranges moves often.
template <typename T>
void MoveItems(T* to, const T* from, uint32_t count) {
  __builtin_memmove(to, from, count * sizeof(T));
}

}  // namespace

DiscMap& DiscMap::operator=(const DiscMap& other) {
  if (this == &other) return *this;
  // The copy starts in its own table: what this map was lent stays the lender's.
  lent_first_ = nullptr;
  lent_sectors_ = nullptr;
  lent_state_ = nullptr;
  lent_capacity_ = 0;
  room_ = other.room_;
  coarsened_ = other.coarsened_;
  // With the count at zero, Grow below carries over none of the old ranges.
  count_ = 0;
  for (uint32_t& t : totals_) t = 0;
  uint32_t n = other.count_;
  // Growth may be refused, and the loop then folds the tail into the last place: with 192 places
  // and 200 ranges, entry 191 runs from the start of range 191 to the end of range 199.
  Grow(n);
  uint32_t room = Capacity();
  const uint32_t* of = other.Firsts();
  const uint32_t* on = other.Lengths();
  const SectorState* os = other.States();
  for (uint32_t i = 0; i < n; ++i) {
    if (i + 1 == room && i + 1 < n) {
      // No room for the rest: it stays to read, never read.
      Put(i, of[i], other.End(n - 1) - of[i], SectorState::kFailed);
      Add(SectorState::kFailed, other.End(n - 1) - of[i]);
      coarsened_ = true;
      count_ = room;
      break;
    }
    Put(i, of[i], on[i], os[i]);
    Add(os[i], on[i]);
    count_ = i + 1;
  }
  return *this;
}

uint32_t DiscMap::MostRanges() const {
  uint32_t lent = room_ != nullptr ? room_->MostRanges() : 0;
  return lent > kOwnRanges ? lent : kOwnRanges;
}

// Doubles the table so that repeated additions seldom move it: a full 192 asked for 193 becomes
// 384. Capping at the lender's most cannot drop below the request, as larger ones were refused
// above. On false the table in use is unchanged.
bool DiscMap::Grow(uint32_t ranges) {
  if (ranges <= Capacity()) return true;
  if (room_ == nullptr || ranges > room_->MostRanges()) return false;
  uint32_t most = room_->MostRanges();
  uint32_t want = Capacity() * 2;
  if (want < ranges) want = ranges;
  if (want > most) want = most;
  // One block holds all three arrays, the 4-byte ones first and the one-byte states last, so each
  // is aligned if the block is: 9 bytes a range, 3456 for 384.
  uint8_t* block = static_cast<uint8_t*>(room_->Lend(want * (2 * sizeof(uint32_t) + sizeof(SectorState))));
  if (block == nullptr) return false;
  uint32_t* first = reinterpret_cast<uint32_t*>(block);
  uint32_t* sectors = first + want;
  SectorState* state = reinterpret_cast<SectorState*>(sectors + want);
  MoveItems(first, Firsts(), count_);
  MoveItems(sectors, Lengths(), count_);
  MoveItems(state, States(), count_);
  // Switched only after the moves: lent_first_ decides which arrays the accessors return, and set
  // earlier the moves would read the new block.
  lent_first_ = first;
  lent_sectors_ = sectors;
  lent_state_ = state;
  lent_capacity_ = want;
  return true;
}

// A Set inside one range adds two: 0+100f with 40+1x becomes 0+40f 40+1x 41+59f.
bool DiscMap::Room(uint32_t ranges) { return Grow(count_ + 2 * ranges); }

// Ranges are sorted and apart, so their ends ascend too and can be halved. For 0+10 and 20+5,
// After(9) is 0, After(10) is 1 and After(25) is 2, which is count_: none.
uint32_t DiscMap::After(uint32_t lba) const {
  const uint32_t* first = Firsts();
  const uint32_t* sectors = Lengths();
  uint32_t lo = 0;
  uint32_t hi = count_;
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    if (first[mid] + sectors[mid] > lba) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

// A downward shift overwrites the entries just before from. An upward one needs the capacity
// beforehand and leaves stale entries in the opening until Put fills them.
void DiscMap::Shift(uint32_t from, int32_t shift) {
  uint32_t to = static_cast<uint32_t>(static_cast<int32_t>(from) + shift);
  uint32_t n = count_ - from;
  MoveItems(Firsts() + to, Firsts() + from, n);
  MoveItems(Lengths() + to, Lengths() + from, n);
  MoveItems(States() + to, States() + from, n);
  count_ = static_cast<uint32_t>(static_cast<int32_t>(count_) + shift);
}

void DiscMap::Put(uint32_t at, uint32_t first, uint32_t count, SectorState state) {
  Firsts()[at] = first;
  Lengths()[at] = count;
  States()[at] = state;
}

// Compacts in place: kept is the last entry retained, and the next one either lengthens it or
// follows it. Totals stay as they are, since only equal states merge.
void DiscMap::Join(uint32_t from, uint32_t to) {
  if (to - from < 2) return;
  uint32_t* first = Firsts();
  uint32_t* sectors = Lengths();
  SectorState* state = States();
  uint32_t kept = from;
  for (uint32_t i = from + 1; i < to; ++i) {
    if (state[i] == state[kept] && first[kept] + sectors[kept] == first[i]) {
      sectors[kept] += sectors[i];
    } else if (++kept != i) {
      Put(kept, first[i], sectors[i], state[i]);
    }
  }
  uint32_t gone = to - 1 - kept;
  if (gone != 0) Shift(to, -static_cast<int32_t>(gone));
}

bool DiscMap::Set(uint32_t first, uint32_t count, SectorState state) {
  uint64_t end64 = uint64_t{first} + count;
  // The end is exclusive and capped, so no stored start plus length can wrap.
  uint32_t end = end64 > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(end64);
  if (end <= first) return true;
  uint32_t i0 = After(first);
  // Read at an end of one range, as a sweep and a trim read: it shrinks, nothing moves.
  if (state == SectorState::kRead && i0 < count_ && Firsts()[i0] <= first && end <= End(i0) &&
      (Firsts()[i0] == first || End(i0) == end) && End(i0) - Firsts()[i0] > end - first) {
    // At least one sector of the range is left here; a range read whole goes on to the path below,
    // which removes its entry. Reading 0+32 of 0+128u leaves 32+96u.
    Take(States()[i0], end - first);
    Lengths()[i0] -= end - first;
    if (Firsts()[i0] == first) Firsts()[i0] = end;
    return true;
  }
  uint32_t i1 = i0;
  while (i1 < count_ && Firsts()[i1] < end) ++i1;
  // What it takes: a split at each end, and a range for each gap the new state fills.
  bool left = i0 < i1 && Firsts()[i0] < first;
  bool right = i0 < i1 && End(i1 - 1) > end;
  // Clearing fills no gaps, so only other states count them. Setting 0+40 over 10+5 and 20+5 finds
  // three: 0 to 10, 15 to 20 and 25 to 40.
  uint32_t gaps = 0;
  if (state != SectorState::kRead) {
    uint32_t at = first;
    for (uint32_t i = i0; i < i1; ++i) {
      gaps += Firsts()[i] > at;
      at = End(i);
    }
    gaps += at < end;
  }
  // Reserved before the first edit, so a refusal leaves the map untouched.
  if (!Grow(count_ + left + right + gaps)) return false;
  uint32_t* starts = Firsts();
  uint32_t* sectors = Lengths();
  SectorState* states = States();

  // Split the ranges that straddle either end, so that ranges [i0, i1) lie inside.
  if (left) {
    Shift(i0 + 1, 1);
    Put(i0 + 1, first, starts[i0] + sectors[i0] - first, states[i0]);
    sectors[i0] = first - starts[i0];
    ++i0;
    ++i1;
  }
  if (right) {
    // i1 has moved with the left split, so a range straddling both ends is cut again: 0+128u set
    // at 32+32 is first 0+32 32+96, then 0+32 32+32 64+64.
    uint32_t last = i1 - 1;
    Shift(i1, 1);
    Put(i1, end, starts[last] + sectors[last] - end, states[last]);
    sectors[last] = end - starts[last];
  }
  if (state == SectorState::kRead) {
    for (uint32_t i = i0; i < i1; ++i) Take(states[i], sectors[i]);
    // No Join is needed: the cleared sectors now lie between the neighbours.
    Shift(i1, -static_cast<int32_t>(i1 - i0));
    return true;
  }
  // The ranges inside take the new state where it stands higher; the gaps get it too, laid in
  // from the right so that no range is written over before it has moved.
  for (uint32_t i = i0; i < i1; ++i) {
    if (Rank(states[i]) >= Rank(state)) continue;
    Take(states[i], sectors[i]);
    Add(state, sectors[i]);
    states[i] = state;
  }
  if (gaps != 0) {
    Shift(i1, static_cast<int32_t>(gaps));
    // For 10+5x and 20+5x set to untried over 0+40, places 4 down to 0 receive 25+15u, 20+5x,
    // 15+5u, 10+5x and 0+10u.
    uint32_t at = i1 + gaps;
    uint32_t high = end;
    for (uint32_t i = i1; i > i0;) {
      --i;
      uint32_t start = starts[i];
      uint32_t stop = start + sectors[i];
      if (stop < high) {
        Put(--at, stop, high - stop, state);
        Add(state, high - stop);
      }
      Put(--at, start, sectors[i], states[i]);
      high = start;
    }
    if (high > first) {
      Put(--at, first, high - first, state);
      Add(state, high - first);
    }
    i1 += gaps;
  }
  // The window takes in one neighbour on each side, which may touch the new ranges and share their
  // state.
  Join(i0 > 0 ? i0 - 1 : 0, i1 < count_ ? i1 + 1 : count_);
  return true;
}

void DiscMap::Coarsen(uint32_t keep) {
  if (count_ == 0) return;
  uint32_t* first = Firsts();
  uint32_t* sectors = Lengths();
  SectorState* state = States();
  uint32_t kept = 0;
  for (uint32_t i = 1; i < count_; ++i) {
    // The end must not pass keep: with keep 21, 0+10f 10+10u 20+1f 21+99u becomes 0+21f 21+99u. A
    // range that touches no other keeps its state, even untried.
    bool join = StillToRead(state[kept]) && StillToRead(state[i]) && first[kept] + sectors[kept] == first[i] &&
                first[i] + sectors[i] <= keep;
    if (!join) {
      if (++kept != i) Put(kept, first[i], sectors[i], state[i]);
      continue;
    }
    Take(state[kept], sectors[kept]);
    Take(state[i], sectors[i]);
    Add(SectorState::kFailed, sectors[kept] + sectors[i]);
    state[kept] = SectorState::kFailed;
    sectors[kept] += sectors[i];
    coarsened_ = true;
  }
  count_ = kept + 1;
}

SectorState DiscMap::StateOf(uint32_t lba) const {
  uint32_t i = After(lba);
  return i < count_ && Firsts()[i] <= lba ? States()[i] : SectorState::kRead;
}

uint32_t DiscMap::CountIn(SectorState state, uint32_t from, uint32_t to) const {
  if (count_ == 0) return 0;
  // A span over the whole map is answered from the totals without a scan.
  if (from <= Firsts()[0] && to >= End(count_ - 1)) return Total(state);
  uint32_t n = 0;
  for (uint32_t i = After(from); i < count_ && Firsts()[i] < to; ++i) {
    if (States()[i] == state) n += Overlap(Firsts()[i], Lengths()[i], from, to);
  }
  return n;
}

bool DiscMap::Range(uint32_t index, SectorRange& range) const {
  if (index >= count_) return false;
  range.First = Firsts()[index];
  range.Count = Lengths()[index];
  range.State = States()[index];
  return true;
}

bool DiscMap::FirstIn(SectorState state, uint32_t from, uint32_t to, SectorRange& range) const {
  for (uint32_t i = After(from); i < count_ && Firsts()[i] < to; ++i) {
    if (PartIn(i, state, from, to, range)) return true;
  }
  return false;
}

bool DiscMap::LastIn(SectorState state, uint32_t from, uint32_t to, SectorRange& range) const {
  if (to == 0) return false;
  // Moves k one past the last range that starts before to; to - 1 would wrap for zero, hence the
  // return above. The walk down stops at the first range ending at or before from.
  uint32_t k = After(to - 1);
  if (k < count_ && Firsts()[k] < to) ++k;
  for (; k > 0 && End(k - 1) > from; --k) {
    if (PartIn(k - 1, state, from, to, range)) return true;
  }
  return false;
}

bool DiscMap::PartIn(uint32_t i, SectorState state, uint32_t from, uint32_t to, SectorRange& range) const {
  uint32_t part = Overlap(Firsts()[i], Lengths()[i], from, to);
  if (States()[i] != state || part == 0) return false;
  range.First = Firsts()[i] > from ? Firsts()[i] : from;
  range.Count = part;
  range.State = state;
  return true;
}

}  // namespace korvo::drive
