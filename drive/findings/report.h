// The drive test's findings for people: a report of plain lines, a pure function of the
// figures that the JSON document holds.
#pragma once

#include <stdint.h>

#include "base/sink.h"
#include "base/text.h"
#include "drive/record/entry.h"
#include "drive/record/figures.h"

namespace korvo::drive {

// Eight glyphs from the lowest bar to the highest, and one for a span without a figure.
struct SparkGlyphs {
  const char* Bars[kSparkLevels];
  const char* Missing;
};
// U+2581 to U+2588, and a blank.
extern const SparkGlyphs kUtf8Glyphs;

// How a system's report reads: its curve's glyphs, and the option that scans the whole disc
// ("--scan"), which a report of zones points to.
struct ReportStyle {
  const SparkGlyphs* Glyphs;
  const char* ScanOption;
};

// The curve as bars: a zone each, or the scan's samples in kScanBars bars.
void PutSparkline(Sink& out, const DriveFigures& figures, const SparkGlyphs& glyphs);

// The report of one drive, lines ended by line feeds, a blank line after it.
void WriteReport(Sink& out, const DriveEntry& entry, const ReportStyle& style);

// The report's way with a line: "  label            " ready for its value, a value right-aligned
// in a column of width, and a line put out printable (base/utf8.h) with its line feed.
Text ReportLabel(const char* label);
void PadLeft(Text& t, const Text& value, uint8_t width);
// "CLV, outer/inner 1.00", or why there is no verdict ("too few samples").
void AppendRotation(Text& t, const DriveFigures& figures);
void PutReportLine(Sink& out, const Text& line);

}  // namespace korvo::drive
