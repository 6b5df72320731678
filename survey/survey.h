// The medium survey: a breadth-first walk of every CD unit's medium and the pick of its largest file.
#pragma once

#include <stdint.h>

#include "platform/text.h"
#include "run/run_state.h"

namespace korvo {

// One folder still to be searched, in a first-in, first-out queue. Its path ("D:\" then each
// folder on the way followed by a backslash) follows the node in the same block, only as long
// as it is, so that a machine with little memory can queue many folders.
struct FolderNode {
  FolderNode* Next;
  uint16_t Length;
};

// The size of the block of a node that holds path.
inline uint16_t FolderNodeSize(const Text& path) {
  return static_cast<uint16_t>(sizeof(FolderNode) + path.Length());
}

// "searching media structure", BestSize cleared, SurveyMedia; the status line stays open.
void SurveyStep(RunState& run);
void SurveyMedia(RunState& run);

// The message for a folder search that kept failing with this code; empty for an unknown code.
const char* FailureText(int code);

}  // namespace korvo
