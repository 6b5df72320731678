// What a drive's test knows of each sector it set out to read beyond "read": still to read,
// in a request that failed, or unreadable. A fixed table of ranges, sorted and apart, for a
// freestanding core; what is in no range was read (or was never meant to be).
#pragma once

#include <stdint.h>

namespace korvo::drive {

enum class SectorState : uint8_t {
  kRead,        // not in the map: read, or outside what the test reads
  kUntried,     // not read yet: jumped over, or left when the test stopped
  kFailed,      // in a request that failed; not read one by one yet
  kUnreadable,  // read alone and failed twice
};

struct SectorRange {
  uint32_t First = 0;
  uint32_t Count = 0;
  SectorState State = SectorState::kRead;
  uint32_t Last() const { return First + Count - 1; }
};

class DiscMap {
 public:
  // Ranges of a map: a disc damaged in more places than this is not followed further.
  static constexpr uint16_t kMostRanges = 192;

  // Sets sectors [first, first + count) to state. kRead clears them; any other state keeps a
  // sector that already stands higher (unreadable over failed over untried). False when the
  // table has no room for the ranges this needs; the map is then as it was.
  bool Set(uint32_t first, uint32_t count, SectorState state);
  // Whether Set can surely take `ranges` more ranges.
  bool Room(uint16_t ranges) const { return count_ + ranges * 2 <= kMostRanges; }
  // Makes room on a disc damaged all over: ranges still to read that touch become one failed
  // range, which is read from its ends sector by sector, no longer in whole requests. What is
  // read or unreadable stays as it is.
  void Coarsen();
  // Whether Coarsen joined ranges: the map then no longer tells untried from failed there.
  // A saved document says so for the map it held.
  bool Coarsened() const { return coarsened_; }
  void NoteCoarsened() { coarsened_ = true; }

  SectorState StateOf(uint32_t lba) const;
  // Sectors of state in [from, to).
  uint32_t CountIn(SectorState state, uint32_t from, uint32_t to) const;
  uint32_t Total(SectorState state) const { return CountIn(state, 0, 0xFFFFFFFFu); }
  // The index-th range of the map (from 0, in order of position); false past the last.
  bool Range(uint16_t index, SectorRange& range) const;
  uint16_t Ranges() const { return count_; }
  // The first range of state within [from, to): its part there; false when there is none.
  bool FirstIn(SectorState state, uint32_t from, uint32_t to, SectorRange& range) const;
  // The last range of state within [from, to): its part there.
  bool LastIn(SectorState state, uint32_t from, uint32_t to, SectorRange& range) const;

 private:
  void Insert(uint16_t at, uint32_t first, uint32_t count, SectorState state);
  void Erase(uint16_t at);
  void MergeAround(uint16_t at);

  uint16_t count_ = 0;
  bool coarsened_ = false;
  uint32_t first_[kMostRanges] = {};
  uint32_t sectors_[kMostRanges] = {};
  SectorState state_[kMostRanges] = {};
};

}  // namespace korvo::drive
