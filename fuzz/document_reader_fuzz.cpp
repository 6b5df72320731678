// Fuzzing: korvo-drive's saved document read back (--report, --compare). Whatever the input,
// the reader ends with a verdict and no fault; a document it takes holds figures that agree
// with each other, gives a report and a picture, and written again by the writer it is taken
// again with the same figures: the same document and the same report once more.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "drive/findings/document.h"
#include "drive/findings/report.h"
#include "drive/findings/run_picture.h"
#include "drive/saved_runs/document_reader.h"
#include "fuzz/fuzz_checks.h"

namespace {

using namespace korvo;
using namespace korvo::drive;

constexpr uint8_t kRoom = 8;

using korvo::fuzzing::Require;
using korvo::fuzzing::StringSink;

DriveEntry entries[kRoom];
DriveEntry again[kRoom];

std::string Written(const SavedRun& run, const DriveEntry* drives, uint8_t count) {
  StringSink written;
  JsonWriter json(written);
  WriteJsonStart(json, run.Facts);
  for (uint8_t i = 0; i < count; ++i) WriteJsonDrive(json, drives[i]);
  WriteJsonEnd(json, run.Interrupted, run.ExitCode);
  Require(json.Finish(), "the document written again is not whole");
  return written.text;
}

std::string Reported(const DriveEntry* drives, uint8_t count) {
  StringSink report;
  const ReportStyle style = {&kUtf8Glyphs, "--scan"};
  for (uint8_t i = 0; i < count; ++i) WriteReport(report, drives[i], style);
  return report.text;
}

// What the writer relies on of every entry: what was read and what was not add up to what was
// set out to read, and the map stays on the disc.
void CheckFigures(const DriveEntry& e) {
  const DriveFigures& f = e.Figures;
  uint64_t missing = uint64_t{f.Sectors(RangeKind::kUnreadable)} + f.Sectors(RangeKind::kNotRead);
  Require(f.SectorsRead <= f.PlannedSectors, "more sectors read than set out to read");
  Require(f.ReadBefore <= f.SectorsRead, "more read in earlier runs than read");
  if (Ran(e)) Require(f.SectorsRead + missing == f.PlannedSectors, "read and missing do not add up");
  for (RangeKind kind : {RangeKind::kUnreadable, RangeKind::kNotRead}) {
    uint32_t at = 0;
    SectorRange r;
    while (f.NextRange(kind, at, r)) {
      Require(r.Count != 0, "an empty range");
      Require(f.Capacity == 0 || uint64_t{r.First} + r.Count <= f.Capacity, "a range past the disc's end");
    }
  }
  Require(f.ZoneCount <= kZoneCount, "more zones than there are");
  Require(f.Samples.Count <= kScanSamples, "more samples than there are");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SavedRun run;
  uint8_t count = 0;
  Text detail;
  Reading r = ReadDocument(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size), run, entries, kRoom,
                           count, detail);
  Require(count <= kRoom, "more drives than room");
  if (r != Reading::kRead) {
    Require(!detail.Empty(), "a refusal without its reason");
    return 0;
  }
  for (uint8_t i = 0; i < count; ++i) CheckFigures(entries[i]);
  std::string report = Reported(entries, count);
  StringSink picture;
  DrawRun(picture, HeadOf(run.Facts), entries, count);
  std::string written = Written(run, entries, count);
  SavedRun run_again;
  uint8_t count_again = 0;
  Reading r2 = ReadDocument(written.data(), static_cast<uint32_t>(written.size()), run_again, again, kRoom,
                            count_again, detail);
  if (r2 != Reading::kRead) fprintf(stderr, "refused again: %s\n", detail.CStr());
  Require(r2 == Reading::kRead && count_again == count, "a document taken, written again, is refused");
  Require(run_again.ExitCode == run.ExitCode && run_again.Interrupted == run.Interrupted,
          "the run's ending read again differs");
  Require(Written(run_again, again, count_again) == written, "a document read again is written otherwise");
  Require(Reported(again, count_again) == report, "a document read again reports otherwise");
  return 0;
}
