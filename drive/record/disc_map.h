// What a drive's test knows of each sector it set out to read beyond "read": still to read,
// in a request that failed, trimmed to its inside, or unreadable. A table of ranges, sorted and
// apart, of its own fixed size for a freestanding core, and larger where the system lends the
// memory; what is in no range was read (or was never meant to be).
#pragma once

#include <stdint.h>

#include "platform/drive_host.h"

namespace korvo::drive {

// In the order a damaged-disc reader deals with a sector, as GNU ddrescue's map ranks them.
enum class SectorState : uint8_t {
  kRead,        // not in the map: read, or outside what the test reads
  kUntried,     // not read yet: not reached, jumped over, or left when the test stopped
  kFailed,      // in a request that failed; its ends not yet read sector by sector
  kTrimmed,     // in a failed region whose ends were read sector by sector up to a bad one
  kUnreadable,  // read alone and failed
};
constexpr uint8_t kSectorStates = 5;

struct SectorRange {
  uint32_t First = 0;
  uint32_t Count = 0;
  SectorState State = SectorState::kRead;
  uint32_t Last() const { return First + Count - 1; }
};

class DiscMap {
 public:
  // The map's own table: a disc damaged in more places than this (or than a lender's room) is
  // not followed further.
  static constexpr uint16_t kOwnRanges = 192;

  DiscMap() = default;
  DiscMap(const DiscMap& other) { *this = other; }
  // A copy in the table of its own, or in memory from the same lender; what does not fit there
  // is joined as Coarsen joins it.
  DiscMap& operator=(const DiscMap& other);

  // From now on the map may grow into memory that room lends.
  void GrowInto(RangeRoom* room) { room_ = room; }
  // Sets sectors [first, first + count) to state. kRead clears them; any other state keeps a
  // sector that already stands higher (unreadable over trimmed over failed over untried).
  // False when the table has no room for the ranges this needs; the map is then as it was.
  bool Set(uint32_t first, uint32_t count, SectorState state);
  // Whether Set can surely take `ranges` more ranges, after growing if it may.
  bool Room(uint32_t ranges);
  // Makes room on a disc damaged all over: ranges still to read that touch become one failed
  // range, which is read from its ends sector by sector, no longer in whole requests. What is
  // read or unreadable stays as it is, and so does everything from sector keep on (what a sweep
  // has still ahead of it).
  void Coarsen(uint32_t keep = 0xFFFFFFFFu);
  // Whether Coarsen joined ranges: the map then no longer tells untried from failed there.
  // A saved document says so for the map it held.
  bool Coarsened() const { return coarsened_; }
  void NoteCoarsened() { coarsened_ = true; }
  // The most ranges it may ever hold: its own table's, or the lender's.
  uint32_t MostRanges() const;

  SectorState StateOf(uint32_t lba) const;
  // Sectors of state in [from, to).
  uint32_t CountIn(SectorState state, uint32_t from, uint32_t to) const;
  uint32_t Total(SectorState state) const { return totals_[static_cast<uint8_t>(state)]; }
  // The index-th range of the map (from 0, in order of position); false past the last.
  bool Range(uint32_t index, SectorRange& range) const;
  uint32_t Ranges() const { return count_; }
  // The first range of state within [from, to): its part there; false when there is none.
  bool FirstIn(SectorState state, uint32_t from, uint32_t to, SectorRange& range) const;
  // The last range of state within [from, to): its part there.
  bool LastIn(SectorState state, uint32_t from, uint32_t to, SectorRange& range) const;

 private:
  // The table in use: the map's own, or the lent one (all zero by default, so that the records
  // stay in BSS on DOS).
  uint32_t* Firsts() { return lent_first_ != nullptr ? lent_first_ : own_first_; }
  const uint32_t* Firsts() const { return lent_first_ != nullptr ? lent_first_ : own_first_; }
  uint32_t* Lengths() { return lent_first_ != nullptr ? lent_sectors_ : own_sectors_; }
  const uint32_t* Lengths() const { return lent_first_ != nullptr ? lent_sectors_ : own_sectors_; }
  SectorState* States() { return lent_first_ != nullptr ? lent_state_ : own_state_; }
  const SectorState* States() const { return lent_first_ != nullptr ? lent_state_ : own_state_; }
  uint32_t Capacity() const { return lent_first_ != nullptr ? lent_capacity_ : kOwnRanges; }
  uint32_t End(uint32_t i) const { return Firsts()[i] + Lengths()[i]; }
  // The first range that ends after lba.
  uint32_t After(uint32_t lba) const;
  // Range i's part within [from, to) into range, when it is of state and has one.
  bool PartIn(uint32_t i, SectorState state, uint32_t from, uint32_t to, SectorRange& range) const;
  bool Grow(uint32_t ranges);
  // Moves ranges [from, count) by shift places (up or down).
  void Shift(uint32_t from, int32_t shift);
  void Put(uint32_t at, uint32_t first, uint32_t count, SectorState state);
  // Joins what touches and shares a state within ranges [from, to).
  void Join(uint32_t from, uint32_t to);
  void Add(SectorState state, uint32_t sectors) { totals_[static_cast<uint8_t>(state)] += sectors; }
  void Take(SectorState state, uint32_t sectors) { totals_[static_cast<uint8_t>(state)] -= sectors; }

  uint32_t count_ = 0;
  uint32_t lent_capacity_ = 0;
  uint32_t* lent_first_ = nullptr;
  uint32_t* lent_sectors_ = nullptr;
  SectorState* lent_state_ = nullptr;
  RangeRoom* room_ = nullptr;
  bool coarsened_ = false;
  uint32_t totals_[kSectorStates] = {};
  uint32_t own_first_[kOwnRanges] = {};
  uint32_t own_sectors_[kOwnRanges] = {};
  SectorState own_state_[kOwnRanges] = {};
};

}  // namespace korvo::drive
