// Saved runs read again: a document's report printed once more (--report), or two documents
// side by side (--compare), each with its picture when asked for, and no drive opened.
#pragma once

#include <stdint.h>

#include "drive/findings/report.h"
#include "drive/record/entry.h"
#include "drive/record/options.h"
#include "platform/drive_host.h"

namespace korvo::drive {

// The saved runs that options name, their report in style; program starts the messages. The
// exit code: 0, kUsage, kOutput when the report or the picture did not reach its file whole, or
// kSavedRun when a saved file cannot be read or is no document of this version's. Each run has
// half the entries, kMostDrives at most.
uint8_t ReplaySavedRuns(DriveHost& host, const char* program, const ReportStyle& style, const DriveOptions& options,
                        DriveEntry* entries, uint8_t room);

}  // namespace korvo::drive
