#include "drive/record/disc_map.h"

namespace korvo::drive {

namespace {

uint8_t Rank(SectorState s) { return static_cast<uint8_t>(s); }

SectorState Combine(SectorState old, SectorState now) {
  if (now == SectorState::kRead) return SectorState::kRead;
  return Rank(old) > Rank(now) ? old : now;
}

uint32_t Overlap(uint32_t first, uint32_t count, uint32_t from, uint32_t to) {
  uint64_t end = uint64_t{first} + count;
  uint64_t lo = first > from ? first : from;
  uint64_t hi = end < to ? end : to;
  return hi > lo ? static_cast<uint32_t>(hi - lo) : 0;
}

}  // namespace

void DiscMap::Insert(uint16_t at, uint32_t first, uint32_t count, SectorState state) {
  for (uint16_t i = count_; i > at; --i) {
    first_[i] = first_[i - 1];
    sectors_[i] = sectors_[i - 1];
    state_[i] = state_[i - 1];
  }
  first_[at] = first;
  sectors_[at] = count;
  state_[at] = state;
  ++count_;
}

void DiscMap::Erase(uint16_t at) {
  for (uint16_t i = at; i + 1 < count_; ++i) {
    first_[i] = first_[i + 1];
    sectors_[i] = sectors_[i + 1];
    state_[i] = state_[i + 1];
  }
  --count_;
}

// Joins the range at `at` with its neighbours where they touch and share its state.
void DiscMap::MergeAround(uint16_t at) {
  if (at + 1 < count_ && state_[at + 1] == state_[at] && first_[at] + sectors_[at] == first_[at + 1]) {
    sectors_[at] += sectors_[at + 1];
    Erase(static_cast<uint16_t>(at + 1));
  }
  if (at > 0 && state_[at - 1] == state_[at] && first_[at - 1] + sectors_[at - 1] == first_[at]) {
    sectors_[at - 1] += sectors_[at];
    Erase(at);
  }
}

bool DiscMap::Set(uint32_t first, uint32_t count, SectorState state) {
  if (count == 0) return true;
  uint64_t end64 = uint64_t{first} + count;
  uint32_t end = end64 > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(end64);
  // What it takes: a split at each end, and a range for each gap the new state fills.
  uint16_t needed = 0;
  uint32_t at = first;
  for (uint16_t i = 0; i < count_ && first_[i] < end; ++i) {
    uint32_t e = first_[i] + sectors_[i];
    if (e <= first) continue;
    needed = static_cast<uint16_t>(needed + (first_[i] < first) + (e > end));
    if (first_[i] > at && state != SectorState::kRead) ++needed;
    at = e;
  }
  if (at < end && state != SectorState::kRead) ++needed;
  if (count_ + needed > kMostRanges) return false;

  // Split the ranges that straddle either end, so that each range lies inside or outside.
  for (uint16_t i = 0; i < count_; ++i) {
    uint32_t e = first_[i] + sectors_[i];
    uint32_t cut = first_[i] < first && e > first ? first : (first_[i] < end && e > end ? end : 0);
    if (cut == 0) continue;
    Insert(static_cast<uint16_t>(i + 1), cut, e - cut, state_[i]);
    sectors_[i] = cut - first_[i];
  }
  // The ranges inside take the new state; the gaps between them get it too.
  at = first;
  uint16_t i = 0;
  while (i < count_ && first_[i] < first) ++i;
  while (at < end) {
    bool inside = i < count_ && first_[i] < end;
    uint32_t next = inside ? first_[i] : end;
    if (next > at && state != SectorState::kRead) {
      Insert(i, at, next - at, state);
      ++i;
    }
    if (!inside) break;
    state_[i] = Combine(state_[i], state);
    at = first_[i] + sectors_[i];
    ++i;
  }
  // Drop what is read, and join what touches.
  for (uint16_t j = 0; j < count_;) {
    if (state_[j] == SectorState::kRead) {
      Erase(j);
    } else {
      ++j;
    }
  }
  for (uint16_t j = 0; j < count_; ++j) MergeAround(j);
  for (uint16_t j = 0; j < count_; ++j) MergeAround(j);
  return true;
}

void DiscMap::Coarsen() {
  for (uint16_t i = 0; i + 1 < count_;) {
    bool pending = state_[i] != SectorState::kUnreadable && state_[i + 1] != SectorState::kUnreadable;
    if (pending && first_[i] + sectors_[i] == first_[i + 1]) {
      sectors_[i] += sectors_[i + 1];
      state_[i] = SectorState::kFailed;
      Erase(static_cast<uint16_t>(i + 1));
      coarsened_ = true;
    } else {
      ++i;
    }
  }
}

SectorState DiscMap::StateOf(uint32_t lba) const {
  for (uint16_t i = 0; i < count_; ++i) {
    if (lba >= first_[i] && lba - first_[i] < sectors_[i]) return state_[i];
  }
  return SectorState::kRead;
}

uint32_t DiscMap::CountIn(SectorState state, uint32_t from, uint32_t to) const {
  uint32_t n = 0;
  for (uint16_t i = 0; i < count_; ++i) {
    if (state_[i] == state) n += Overlap(first_[i], sectors_[i], from, to);
  }
  return n;
}

bool DiscMap::Range(uint16_t index, SectorRange& range) const {
  if (index >= count_) return false;
  range.First = first_[index];
  range.Count = sectors_[index];
  range.State = state_[index];
  return true;
}

bool DiscMap::FirstIn(SectorState state, uint32_t from, uint32_t to, SectorRange& range) const {
  for (uint16_t i = 0; i < count_; ++i) {
    if (state_[i] != state || Overlap(first_[i], sectors_[i], from, to) == 0) continue;
    range.First = first_[i] > from ? first_[i] : from;
    range.Count = Overlap(first_[i], sectors_[i], from, to);
    range.State = state;
    return true;
  }
  return false;
}

bool DiscMap::LastIn(SectorState state, uint32_t from, uint32_t to, SectorRange& range) const {
  for (uint16_t i = count_; i > 0; --i) {
    uint16_t k = static_cast<uint16_t>(i - 1);
    if (state_[k] != state || Overlap(first_[k], sectors_[k], from, to) == 0) continue;
    range.First = first_[k] > from ? first_[k] : from;
    range.Count = Overlap(first_[k], sectors_[k], from, to);
    range.State = state;
    return true;
  }
  return false;
}

}  // namespace korvo::drive
