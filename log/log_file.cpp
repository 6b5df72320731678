#include "log/log_file.h"

#include "console/console.h"
#include "platform/platform.h"

namespace korvo {

namespace {

// Past this number the name is taken as it is; a clash costs only this run's log.
constexpr int32_t kLastLogNumber = 99999;

int32_t CountLogs(RunState& run) {
  int32_t count = 0;
  SearchEntry entry;
  int result = run.Pc.FindFirst("korvo*.txt", attr::kAll, entry);
  while (result == code::kOk) {
    ++count;
    result = run.Pc.FindNext(entry);
  }
  return count;
}

enum class NameState { kFree, kTaken, kCut };

// kCut: the file system found another name, having cut this one to 8.3 (korvo1000.txt to
// KORVO100.TXT); no later number can have a name of its own either.
NameState LookUp(RunState& run, const Text& name) {
  SearchEntry entry;
  if (run.Pc.FindFirst(name, attr::kAll, entry) != code::kOk) return NameState::kFree;
  return entry.Name.SameIgnoringCase(name) ? NameState::kTaken : NameState::kCut;
}

Text Quoted(const char* before, const Text& inside, const char* after) {
  return Text(before).AppendChar('"').Append(inside).AppendChar('"').Append(after);
}

// When every number is taken the last one tried stays: its creation fails, since the
// platforms never create over an existing file, and the run goes on without a log.
void ChooseLogNumber(RunState& run) {
  int32_t number = 0;
  for (;;) {
    ++number;
    run.LogNumber = MakeLogNumber(number);
    NameState state = LookUp(run, LogFileName(run.LogNumber));
    if (state != NameState::kTaken || number >= kLastLogNumber) return;
  }
}

}  // namespace

Text MakeLogNumber(int32_t number) {
  Text t;
  if (number < 100) t.AppendChar('0');
  if (number < 10) t.AppendChar('0');
  return t.AppendSigned(number);
}

Text LogFileName(const Text& log_number) { return Text("korvo").Append(log_number).Append(".txt"); }

void OpenLog(RunState& run) {
  Platform& pc = run.Pc;
  ShowStep(run, "searching log files", colour::kLightGrey);
  int32_t count = CountLogs(run);
  EndStep(run);
  if (count > 0) {
    ShowDone(run, Quoted("found ", Text().AppendSigned(count), " logs"), colour::kWhite);
  } else {
    ShowDone(run, "found no log", colour::kGreen);
  }

  ShowStep(run, "preparing new log file", colour::kLightGrey);
  ChooseLogNumber(run);
  EndStep(run);
  Text name = LogFileName(run.LogNumber);
  ShowDone(run, Quoted("log could be called ", name, ""), colour::kWhite);

  ShowStep(run, "preparing log", colour::kLightGrey);
  run.LogFile.Name = name;
  EndStep(run);

  ShowStep(run, "creating log file", colour::kLightGrey);
  run.LogFile.File = kNoHandle;
  pc.CreateText(run.LogFile.Name, run.LogFile.File);
  EndStep(run);

  ShowStep(run, "starting timers", colour::kLightGrey);
  run.LogCreated.Day = pc.ReadDate();
  run.LogCreated.Time = pc.ReadTime();
  EndStep(run);
  ShowDone(run, Quoted("created ", name, ""), colour::kLightGreen);

  ShowStep(run, "begin logging", colour::kLightGrey);
  if (run.LogFile.File != kNoHandle) pc.CloseText(run.LogFile.File);
  run.LogFile.File = kNoHandle;
  EndStep(run);

  ShowStep(run, "initing log", colour::kLightGrey);
  pc.AppendText(run.LogFile.Name, run.LogFile.File);
  EndStep(run);

  ShowDone(run, "log ready", colour::kLightGrey);
}

void CloseLog(RunState& run) {
  ShowStep(run, "closing log file", colour::kLightGrey);
  if (run.LogFile.File != kNoHandle) run.Pc.CloseText(run.LogFile.File);
  run.LogFile.File = kNoHandle;
  EndStep(run);
  ShowDone(run, Quoted("log saved to ", run.LogFile.Name, ""), colour::kLightGreen);
}

void WriteLog(RunState& run, const Text& text) {
  if (run.LogFile.File != kNoHandle) run.Pc.WriteText(run.LogFile.File, text);
}

void EndLogLine(RunState& run) { WriteLog(run, "\r\n"); }

void WriteLogLine(RunState& run, const Text& text) {
  WriteLog(run, text);
  EndLogLine(run);
}

}  // namespace korvo
