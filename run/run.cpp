/*
 * Takes one run from the banner to the exit code, with RunState carrying the platform, the log and
 * the unit values from step to step. The log is opened before the devices are counted, so that
 * either outcome can be written to it. A count of zero goes straight to a short ending; otherwise
 * detection, benchmarks and closing follow in that order. Both endings close the log before they
 * wait for Enter.
 */
#include "run/run.h"

#include "bench/harness.h"
#include "console/console.h"
#include "detect/driver.h"
#include "detect/units.h"
#include "log/log_file.h"
#include "log/log_header.h"
#include "base/build_settings.h"
#include "survey/survey.h"

namespace korvo {

namespace {

void WriteRow(Platform& pc, const Text& text) {
  pc.Write(text);
  pc.EndRow();
}

void StartUp(RunState& run) {
  Platform& pc = run.Pc;
  pc.StartConsole();
  // Read before the banner is drawn, so the time given as "Run taken" includes the drawing.
  run.RunStart = pc.ReadTime();
  run.RunStartStamp = pc.ReadMonotonic();
  pc.ClearScreen();
  WriteRow(pc, VersionText());
  WriteRow(pc, Text("by ").Append(kMakerName));
  WriteRow(pc, kMakerWebAddress);
  WriteRow(pc, Text("distributed by ").Append(kDistributorName));
  WriteRow(pc, kDistributorWebAddress);
  WriteRow(pc, "download actual version at:");
  WriteRow(pc, kMakerDownloadAddress);
  WriteRow(pc, kDistributorDownloadAddress);
}

// Colour 7, two empty rows, the wait for Enter, then the exit code that says whether the
// log holds the whole run.
void WaitAndExit(RunState& run) {
  run.Pc.SetColour(colour::kLightGrey);
  run.Pc.EndRow();
  run.Pc.EndRow();
  run.Pc.ReadLine();
  run.Pc.Exit(run.LogFile.Failure == code::kOk ? 0 : kExitLogLost);
}

void NoDeviceEnding(RunState& run) {
  EndStep(run);
  ShowDone(run, "no device found", colour::kRed);
  ShowStep(run, "finishing log", colour::kLightGrey);
  // Has to come before CloseLog, as it is the log's last line; the prompt after it goes to the
  // screen.
  WriteElapsed(run, "Run taken ", run.RunStartStamp);
  EndStep(run);
  CloseLog(run);
  ShowDone(run, "press enter", colour::kLightGrey);
  WaitAndExit(run);
}

void Detection(RunState& run) {
  LoadDeviceLabels(run);
  // Without a driver only recognition and unit information are skipped; the survey still runs and
  // can find a benchmark file.
  if (SearchDeviceDriver(run)) {
    RecognizeUnits(run);
    LoadUnitInformation(run);
  }
  SurveyStep(run);
  EndStep(run);
  ShowDone(run, "finish detection", colour::kLightGrey);
  ShowDone(run, "detection done", colour::kDarkGrey);
}

void Closing(RunState& run) {
  EndStep(run);
  ShowDone(run, "saving results", colour::kLightGrey);
  ShowStep(run, "finishing log", colour::kLightGrey);
  WriteElapsed(run, "Run taken ", run.RunStartStamp);
  WriteLogLine(run, "");
  EndStep(run);
  CloseLog(run);
  ShowDone(run, "press enter to exit", colour::kLightGrey);
  WaitAndExit(run);
}

}  // namespace

Text VersionText() {
  return Text("Korvo v").AppendNumber(kVersionMajor).AppendChar('.').AppendNumber(kVersionMinor);
}

void RunSequence(RunState& run) {
  StartUp(run);
  ShowDone(run, "starting", colour::kLightGrey);
  OpenLog(run);
  WriteLogHeader(run);
  if (DetectDevices(run) == 0) {
    NoDeviceEnding(run);
    // Exit comes back on the simulated PC, so without this return the run would go on into
    // detection.
    return;
  }
  Detection(run);
  ShowStep(run, "saving results", colour::kLightGrey);
  WriteElapsed(run, "Detection taken ", run.DetectStartStamp);
  WriteLogLine(run, "");
  RunBenchmarks(run);
  Closing(run);
}

void RunKorvo(Platform& pc) {
  RunState run(pc);
  RunSequence(run);
}

}  // namespace korvo
