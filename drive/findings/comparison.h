// Two runs side by side, a pair of drives at a time: the speeds span by span with B's against
// A's, the access times with their differences, the burst rates, and what one found
// unreadable that the other did not.
#pragma once

#include <stdint.h>

#include "base/sink.h"
#include "drive/record/entry.h"

namespace korvo::drive {

// The pairs to compare: the drives of each run that were read, the first of A with the first
// of B and on; at most room. How many.
uint8_t PairDrives(const DriveEntry* a, uint8_t count_a, const DriveEntry* b, uint8_t count_b, const DriveEntry** pa,
                   const DriveEntry** pb, uint8_t room);

// A pair's comparison, lines ended by line feeds, a blank line after it.
void WriteComparison(Sink& out, const DriveEntry& a, const DriveEntry& b);

}  // namespace korvo::drive
