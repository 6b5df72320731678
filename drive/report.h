// The drive test's findings for people (a report of plain lines) and for programs (JSON).
#pragma once

#include <stdint.h>

#include "drive/figures.h"
#include "drive/identity.h"
#include "drive/json_writer.h"
#include "base/sink.h"
#include "base/text.h"

namespace korvo::drive {

struct DriveEntry {
  Identity Id;
  DriveFigures Figures;
  Outcome Result = Outcome::kNotTested;
  Text Note;  // one line on what stopped the test, empty when nothing did
};

// The entry's result and note from how its test ended.
void NoteEnding(DriveEntry& e);

struct RunFacts {
  const char* Program = "korvo-drive";
  Text Version;
  Text Kernel;  // the kernel's release and version, as the system names them
  uint32_t ZoneBytes = 0;
  uint32_t SeekStart = 0;
};

// Eight glyphs from the lowest bar to the highest, and one for a zone without a figure.
struct SparkGlyphs {
  const char* Bars[kSparkLevels];
  const char* Missing;
};
// U+2581 to U+2588, and a blank.
extern const SparkGlyphs kUtf8Glyphs;

void PutSparkline(Sink& out, const DriveFigures& figures, const SparkGlyphs& glyphs);

// The report of one drive, lines ended by line feeds, a blank line after it.
void WriteReport(Sink& out, const DriveEntry& entry, const SparkGlyphs& glyphs);

// The document: an object with the program, the kernel, the settings and "drives", an array
// of one object per entry. Start opens it, End closes it.
void WriteJsonStart(JsonWriter& json, const RunFacts& facts);
void WriteJsonDrive(JsonWriter& json, const DriveEntry& entry);
void WriteJsonEnd(JsonWriter& json, uint8_t exit_code);

}  // namespace korvo::drive
