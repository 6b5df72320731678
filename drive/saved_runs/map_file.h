// A disc's map as GNU ddrescue writes and reads it (its mapfile): comment lines, the current
// position, status and pass, then "pos size status" lines in hexadecimal bytes that cover the
// disc from its first byte to its last; + read, ? untried, * failed, / trimmed, - unreadable.
// Read from bytes and written to a sink, with nothing of the system, so that a map from any
// source can be fuzzed and checked.
#pragma once

#include <stdint.h>

#include "base/sink.h"
#include "base/text.h"
#include "drive/record/disc_map.h"

namespace korvo::drive {

// What a map says beside its ranges.
struct MapHead {
  uint64_t Bytes = 0;     // where its last range ends: the size of the disc it was made of
  uint64_t Position = 0;  // the current position
  char Status = '?';      // the current status: ? * / - F G +
  uint32_t Pass = 1;
  // korvo-drive's comment naming the disc ("332800 sectors, ..."), empty when there is none.
  Text Disc;
};

enum class MapReading : uint8_t {
  kRead,
  kNotAMap,  // not a map in ddrescue's format, or not of a whole disc of 2048-byte sectors
  kNoRoom,   // a map of more ranges than the map can hold
};

// Reads the map in bytes into map (empty before) and head. A sector that a range covers only
// in part takes the state of its part that is furthest from read, so that nothing is taken as
// read that was not read whole. On anything but kRead, why says what was wrong in a few words
// ("line 12: its status is none of + ? * / -") and map is not to be used.
MapReading ReadMap(const char* bytes, uint32_t length, DiscMap& map, MapHead& head, Text& why);

// The comment line's text naming a disc: its size, its tracks and lead-out, its label.
Text DiscWords(uint32_t sectors, const Identity& id);

// Writes map, of a disc of sectors sectors, in ddrescue's format: every sector not in the map
// as read. program names what wrote it, head.Disc the disc.
void WriteMap(Sink& out, const DiscMap& map, uint32_t sectors, const MapHead& head, const char* program);

}  // namespace korvo::drive
