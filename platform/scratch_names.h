// The names a scratch file takes where it has to have one, and the line it starts with.
#pragma once

#include <stdint.h>

namespace korvo {

// Its first line: what the file is, for a user who finds one that an ended run left behind, and
// how a later run knows it for a scratch file and not somebody else's.
constexpr char kScratchMark[] = "korvo scratch file, safe to delete\r\n";
constexpr uint16_t kScratchMarkLength = sizeof kScratchMark - 1;
// Most bytes it holds after that line: the transfer renews it every 200.
constexpr uint16_t kScratchMostBytes = 200;

// Tried in turn: a name taken by somebody else's file is passed over and left as it is.
constexpr const char* const kScratchNames[] = {"korvo",   "korvo.1", "korvo.2", "korvo.3",
                                               "korvo.4", "korvo.5", "korvo.6", "korvo.7"};

}  // namespace korvo
