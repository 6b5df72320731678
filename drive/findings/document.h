// The drive test's findings for programs: one JSON document of the run, written as it goes.
#pragma once

#include <stdint.h>

#include "base/text.h"
#include "drive/findings/json_writer.h"
#include "drive/record/entry.h"

namespace korvo::drive {

// The document's layout, raised whenever a member changes its meaning or goes, so that a reader
// can tell a document it knows from one it does not.
constexpr uint32_t kDocumentFormat = 2;

struct RunFacts {
  const char* Program = "korvo-drive";
  Text Version;
  Text Date;  // when the run started, local time: "2026-12-24T21:30:05"; empty when unknown
  Text Kernel;  // the kernel's release and version, as the system names them
  uint32_t ZoneBytes = 0;
  uint32_t SeekStart = 0;
  bool Scan = false;
  uint32_t TimeLimitSeconds = 0;  // as given; 0 for the default
};

// The document: an object with the program, the kernel, the settings and "drives", an array
// of one object per entry. Start opens it, End closes it; interruption names what ended the
// run early, empty when nothing did.
void WriteJsonStart(JsonWriter& json, const RunFacts& facts);
void WriteJsonDrive(JsonWriter& json, const DriveEntry& entry);
void WriteJsonEnd(JsonWriter& json, const Text& interruption, uint8_t exit_code);

}  // namespace korvo::drive
