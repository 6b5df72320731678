// Fuzzing: korvo-drive's saved document read back (--report, --compare). Whatever the input,
// the reader ends with a verdict and no fault; a document it takes gives a report and a
// picture, and written again by the writer it is taken again, the same drives.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "drive/findings/document.h"
#include "drive/findings/report.h"
#include "drive/findings/run_picture.h"
#include "drive/saved_runs/document_reader.h"

namespace {

using namespace korvo;
using namespace korvo::drive;

constexpr uint8_t kRoom = 8;

void Require(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "broken: %s\n", what);
  abort();
}

class StringSink final : public Sink {
 public:
  void Put(const char* bytes, uint32_t count) override { text.append(bytes, count); }
  std::string text;
};

DriveEntry entries[kRoom];
DriveEntry again[kRoom];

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
  StringSink report;
  const ReportStyle style = {&kUtf8Glyphs, "--scan"};
  for (uint8_t i = 0; i < count; ++i) WriteReport(report, entries[i], style);
  StringSink picture;
  DrawRun(picture, HeadOf(run.Facts), entries, count);
  StringSink written;
  JsonWriter json(written);
  WriteJsonStart(json, run.Facts);
  for (uint8_t i = 0; i < count; ++i) WriteJsonDrive(json, entries[i]);
  WriteJsonEnd(json, run.Interrupted, run.ExitCode);
  Require(json.Finish(), "the document written again is not whole");
  SavedRun run_again;
  uint8_t count_again = 0;
  Reading r2 = ReadDocument(written.text.data(), static_cast<uint32_t>(written.text.size()), run_again, again, kRoom,
                            count_again, detail);
  if (r2 != Reading::kRead) fprintf(stderr, "refused again: %s\n", detail.CStr());
  Require(r2 == Reading::kRead && count_again == count, "a document taken, written again, is refused");
  return 0;
}
