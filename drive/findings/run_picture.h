// A run's drives as the picture's panels: the curve from the zones or the scan's samples,
// the ranges not read, the access times and the notes beside them.
#pragma once

#include <stdint.h>

#include "base/sink.h"
#include "drive/findings/document.h"
#include "drive/findings/picture.h"
#include "drive/record/entry.h"

namespace korvo::drive {

// "korvo-drive 0.39", the system it ran on, its date.
PictureHead HeadOf(const RunFacts& facts);

// A panel per drive.
void DrawRun(Sink& out, const PictureHead& head, const DriveEntry* entries, uint8_t count);

// A panel per pair of drives, a[i] against b[i]: both curves in one plot, each with its label
// ("A: old.json"), and their figures side by side.
void DrawComparison(Sink& out, const PictureHead& head, const DriveEntry* const* a, const DriveEntry* const* b,
                    uint8_t pairs, const char* label_a, const char* label_b);

}  // namespace korvo::drive
