/*
 * Writes the log's opening lines and its elapsed-time lines through WriteLog and WriteLogLine,
 * which drop text when the log is not open or has failed, so nothing here checks for errors.
 * OpenLog has to run before the header, as it opens the file and sets the creation time.
 */
#include "log/log_header.h"

#include "console/console.h"
#include "log/log_file.h"
#include "platform/platform.h"
#include "base/build_settings.h"

namespace korvo {

Text CreationLine(const LogCreatedState& created) {
  Text t("Log created ");
  t.AppendNumber(created.Day.Year).AppendChar('/').AppendTwoDigits(created.Day.Month);
  t.AppendChar('/').AppendTwoDigits(created.Day.Day).AppendChar(' ');
  t.AppendNumber(created.Time.Hour).AppendChar(':').AppendTwoDigits(created.Time.Minute);
  return t.AppendChar(':').AppendTwoDigits(created.Time.Second);
}

void WriteLogHeader(RunState& run) {
  ShowStep(run, "making log headlines", colour::kLightGrey);
  // No line end yet: the version and release text of the next step finish this line.
  WriteLog(run, "Korvo v");
  EndStep(run);

  ShowStep(run, "checking version", colour::kLightGrey);
  WriteLog(run, Text().AppendNumber(kVersionMajor).AppendChar('.').AppendNumber(kVersionMinor));
  WriteLogLine(run, Text(", released 22nd May 2009  by ").Append(kMakerName));
  WriteLogLine(run, kMakerWebAddress);
  WriteLogLine(run, Text("download actual version at: ").Append(kMakerDownloadAddress));
  WriteLogLine(run, Text("distributed by ").Append(kDistributorName));
  WriteLogLine(run, kDistributorWebAddress);
  WriteLogLine(run, Text("download actual version at: ").Append(kDistributorDownloadAddress));
  EndStep(run);

  ShowStep(run, "saving log time", colour::kLightGrey);
  WriteLogLine(run, CreationLine(run.LogCreated));
  EndLogLine(run);
  EndLogLine(run);
  EndStep(run);

  ShowDone(run, "log started correctly", colour::kDarkGrey);
}

uint32_t ElapsedHundredths(const Stamp& start, const Stamp& end) {
  if (end.Seconds < start.Seconds) return 0;
  uint32_t seconds = end.Seconds - start.Seconds;
  // Both ends are cut to whole hundredths before subtracting, so 12.345 s to 12.349 s gives 0.
  uint32_t from = start.Nanoseconds / 10000000;
  uint32_t to = end.Nanoseconds / 10000000;
  // Borrows a second: 30.50 s to 60.20 s has 30 seconds and 20 below 50, so 29 seconds and 120 -
  // 50 give 2970.
  if (to < from) {
    // Without this, seconds would wrap below zero.
    if (seconds == 0) return 0;
    --seconds;
    to += 100;
  }
  return seconds * 100 + (to - from);
}

void WriteElapsed(RunState& run, const Text& label, const Stamp& start) {
  uint32_t elapsed = ElapsedHundredths(start, run.Pc.ReadMonotonic());
  Text line(label);
  line.AppendNumber(elapsed / 100).Append("s, ").AppendNumber(elapsed % 100).Append("ms");
  WriteLogLine(run, line);
}

}  // namespace korvo
