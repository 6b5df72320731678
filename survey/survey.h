// The medium survey: a breadth-first walk of every CD unit's medium and the pick of its largest file.
#pragma once

#include <stdint.h>

#include "base/text.h"
#include "state/run_state.h"

namespace korvo {

// One folder still to be searched, in a first-in, first-out queue. Its path below the unit's
// root ("D:\" is the same for every node of a unit and is not kept) follows the node in the
// same block, only as long as it is, so that a machine with little memory can queue many
// folders.
struct __attribute__((packed)) FolderNode {
  FolderNode* Next;
  uint8_t Length;
};

// The characters of the unit's root ("D:\") that every path starts with.
constexpr uint16_t kRootLength = 3;

// The size of the block of a node that holds path, a whole path from the unit's root on.
inline uint16_t FolderNodeSize(const Text& path) {
  uint16_t below = path.Length() > kRootLength ? static_cast<uint16_t>(path.Length() - kRootLength) : 0;
  return static_cast<uint16_t>(sizeof(FolderNode) + below);
}

// "searching media structure", BestSize cleared, SurveyMedia; the status line stays open.
void SurveyStep(RunState& run);
void SurveyMedia(RunState& run);

}  // namespace korvo
