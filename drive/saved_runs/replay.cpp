/*
 * Loads one or two saved documents into halves of the caller's entries, then prints and perhaps
 * draws them, with the report writers for a single run and the comparison writers for two. Loading
 * comes first, so a file that is refused ends the run before a report or picture is begun. The
 * picture's output is created next, so that a refusal there leaves no report either. At the end
 * both outputs are finished, even when the first fails, and the exit code tells of it.
 */
#include "drive/saved_runs/replay.h"

#include "base/utf8.h"
#include "drive/findings/comparison.h"
#include "drive/findings/run_picture.h"
#include "drive/saved_runs/document_reader.h"

namespace korvo::drive {

namespace {

// Printable takes the whole line, since a file name can hold control bytes: an ESC in r.json's
// name comes out as a question mark.
void Say(DriveHost& host, const char* program, const Text& what) {
  host.Say(Printable(Text(program).Append(": ").Append(what)));
}

// Reads the saved file path into entries; false when it cannot, having said why.
bool Load(DriveHost& host, const char* program, const char* path, SavedRun& run, DriveEntry* entries,
          uint8_t room, uint8_t& count) {
  const char* bytes = nullptr;
  uint32_t length = 0;
  Text reason;
  if (!host.LoadFile(path, bytes, length, reason)) {
    Say(host, program, reason);
    return false;
  }
  if (ReadDocument(bytes, length, run, entries, room, count, reason, host.MapRoom()) == Reading::kRead) return true;
  // ReadDocument's reason does not name the file, so the path goes in front; LoadFile's reason is
  // passed on as it is.
  Say(host, program, Text(path).Append(": ").Append(reason));
  return false;
}

// The head of two runs' picture: both files, both systems, both dates.
PictureHead HeadOfBoth(const DriveOptions& o, const SavedRun* runs) {
  PictureHead head;
  head.Title = Text(runs[0].Facts.Program).Append(": ").Append(o.Saved[0]).Append(" against ").Append(o.Saved[1]);
  head.System = Text("A ").Append(runs[0].Facts.Kernel).Append("; B ").Append(runs[1].Facts.Kernel);
  head.Date = Text("A ").Append(runs[0].Facts.Date).Append(", B ").Append(runs[1].Facts.Date);
  return head;
}

// The two runs' pairs, compared in the report and drawn; the pairs, or none.
void Compare(DriveHost& host, const DriveOptions& o, const SavedRun* runs, const DriveEntry* a, uint8_t count_a,
             const DriveEntry* b, uint8_t count_b, Sink* picture) {
  // The two arrays run in parallel: pa[i] is compared with pb[i]. They hold pointers, so the
  // entries must stay in place until the drawing is done.
  const DriveEntry* pa[kMaxNamedDrives * 2];
  const DriveEntry* pb[kMaxNamedDrives * 2];
  uint8_t pairs = PairDrives(a, count_a, b, count_b, pa, pb, kMaxNamedDrives * 2);
  Sink& report = host.Report();
  Text t("A  ");
  PutReportLine(report, t.Append(o.Saved[0]).Append(": ").Append(runs[0].Facts.Date));
  t = "B  ";
  PutReportLine(report, t.Append(o.Saved[1]).Append(": ").Append(runs[1].Facts.Date));
  report.Put("\n", 1);
  if (pairs == 0) PutReportLine(report, "no drive read in both runs: nothing to compare");
  for (uint8_t i = 0; i < pairs; ++i) WriteComparison(report, *pa[i], *pb[i]);
  // Having no pairs does not end it: a picture that was asked for is drawn all the same.
  if (picture == nullptr) return;
  Text label_a("A: ");
  label_a.Append(o.Saved[0]);
  Text label_b("B: ");
  label_b.Append(o.Saved[1]);
  DrawComparison(*picture, HeadOfBoth(o, runs), pa, pb, pairs, label_a.CStr(), label_b.CStr());
}

}  // namespace

uint8_t ReplaySavedRuns(DriveHost& host, const char* program, const ReportStyle& style, const DriveOptions& o,
                        DriveEntry* entries, uint8_t room) {
  // --report and --compare read as many drives of each run.
  uint8_t each = room / 2 < kMostDrives ? room / 2 : kMostDrives;
  SavedRun runs[2];
  uint8_t counts[2] = {};
  for (uint8_t i = 0; i < o.SavedCount; ++i) {
    // With room 8 and each 4, run 0 fills entries 0 to 3 and run 1 entries 4 to 7.
    if (!Load(host, program, o.Saved[i], runs[i], entries + i * each, each, counts[i])) return exit_code::kSavedRun;
  }
  Sink* picture = nullptr;
  Text made;
  Text reason;
  if (o.PicturePath != nullptr) {
    picture = host.CreateOutput(Output::kPicture, o.PicturePath, made, reason);
    if (picture == nullptr) {
      Say(host, program, reason);
      return exit_code::kOutput;
    }
    // The host may have made the file under another name, so the user is told the one really used.
    if (!(made == o.PicturePath)) Say(host, program, Text(o.PicturePath).Append(" is there: picture to ").Append(made));
  }
  if (o.Compare) {
    Compare(host, o, runs, entries, counts[0], entries + each, counts[1], picture);
  } else {
    for (uint8_t i = 0; i < counts[0]; ++i) WriteReport(host.Report(), entries[i], style);
    if (picture != nullptr) DrawRun(*picture, HeadOf(runs[0].Facts), entries, counts[0]);
  }
  uint8_t code = 0;
  // A failed flush only sets the code: the picture must still be closed and its own outcome told.
  if (!host.FlushReport()) {
    Say(host, program, "the report could not be written whole");
    code = exit_code::kOutput;
  }
  if (picture != nullptr) {
    Delivery delivery = host.CloseOutput(Output::kPicture, reason);
    if (delivery != Delivery::kWhole) {
      if (delivery == Delivery::kRemoved) reason.Append("; file removed");
      Say(host, program, Text("picture not written whole: ").Append(reason));
      code = exit_code::kOutput;
    }
  }
  return code;
}

}  // namespace korvo::drive
