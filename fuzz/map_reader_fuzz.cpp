// Fuzzing: a disc's map in ddrescue's format read back (--map). Whatever the input, the reader
// ends with a verdict and no fault; a map it takes holds its ranges sorted, apart and within
// it, and one of whole sectors, written again by the writer, is taken again: the same map with
// the same head, written once more the same bytes.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "drive/saved_runs/map_file.h"
#include "fuzz/fuzz_checks.h"

namespace {

using namespace korvo;
using namespace korvo::drive;

using korvo::fuzzing::Require;
using korvo::fuzzing::StringSink;

// Lends as the Linux host does, but only for one input, so that nothing is left behind it.
class Lender final : public RangeRoom {
 public:
  void* Lend(uint32_t bytes) override {
    blocks_.emplace_back(new uint64_t[(bytes + 7) / 8]);
    return blocks_.back().get();
  }
  uint32_t MostRanges() override { return 1u << 16; }

 private:
  std::vector<std::unique_ptr<uint64_t[]>> blocks_;
};

std::vector<SectorRange> RangesOf(const DiscMap& map) {
  std::vector<SectorRange> ranges;
  SectorRange r;
  for (uint32_t i = 0; map.Range(i, r); ++i) ranges.push_back(r);
  return ranges;
}

bool Same(const std::vector<SectorRange>& a, const std::vector<SectorRange>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].First != b[i].First || a[i].Count != b[i].Count || a[i].State != b[i].State) return false;
  return true;
}

std::string Written(const DiscMap& map, uint32_t sectors, const MapHead& head) {
  StringSink out;
  WriteMap(out, map, sectors, head, "korvo-drive 0.0");
  return out.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Lender lender;
  auto map = std::make_unique<DiscMap>();
  map->GrowInto(&lender);
  MapHead head;
  Text why;
  MapReading r = ReadMap(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), *map, head, why);
  if (r != MapReading::kRead) {
    Require(!why.Empty(), "a refusal without its reason");
    return 0;
  }
  // A map that ends within a sector is of no disc of 2048-byte sectors: its user refuses it
  // (a map of another disc), and the writer, which writes whole sectors, cannot give it back.
  uint64_t sectors = (head.Bytes + kSectorBytes - 1) / kSectorBytes;
  Require(sectors <= 0xFFFFFFFFu, "a map taken of more sectors than a disc has");
  std::vector<SectorRange> ranges = RangesOf(*map);
  uint64_t end = 0;
  uint64_t totals[kSectorStates] = {};
  for (const SectorRange& range : ranges) {
    Require(range.Count != 0 && range.State != SectorState::kRead, "an empty range or one of read sectors");
    Require(range.First >= end, "ranges out of order or overlapping");
    end = uint64_t{range.First} + range.Count;
    Require(end <= sectors, "a range past the map's end");
    totals[static_cast<uint8_t>(range.State)] += range.Count;
  }
  for (uint8_t s = 1; s < kSectorStates; ++s)
    Require(totals[s] == map->Total(static_cast<SectorState>(s)), "the totals are not the ranges'");

  if (head.Bytes % kSectorBytes != 0) return 0;
  std::string written = Written(*map, static_cast<uint32_t>(sectors), head);
  auto again = std::make_unique<DiscMap>();
  again->GrowInto(&lender);
  MapHead head_again;
  MapReading r2 = ReadMap(written.data(), static_cast<uint32_t>(written.size()), *again, head_again, why);
  if (r2 != MapReading::kRead) fprintf(stderr, "refused again: %s\n", why.CStr());
  Require(r2 == MapReading::kRead, "a map taken, written again, is refused");
  Require(Same(RangesOf(*again), ranges), "a map written again holds other ranges");
  Require(head_again.Bytes == head.Bytes && head_again.Position == head.Position && head_again.Status == head.Status &&
              head_again.Pass == head.Pass && head_again.Disc == head.Disc,
          "a map written again has another head");
  Require(Written(*again, static_cast<uint32_t>(sectors), head_again) == written, "a map read again is written otherwise");
  return 0;
}
