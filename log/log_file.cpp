#include "log/log_file.h"

#include "console/console.h"
#include "platform/platform.h"

namespace korvo {

namespace {

// A name search can go on forever on a file system that cuts names to 8.3; past this number
// the name is taken as it is and a clash costs only this run's log.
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

bool NameTaken(RunState& run, const Text& name) {
  SearchEntry entry;
  return run.Pc.FindFirst(name, attr::kAll, entry) == code::kOk;
}

Text Quoted(const char* before, const Text& inside, const char* after) {
  return Text(before).AppendChar('"').Append(inside).AppendChar('"').Append(after);
}

void ChooseLogNumber(RunState& run) {
  int32_t number = 0;
  do {
    ++number;
    run.LogNumber = MakeLogNumber(number);
  } while (NameTaken(run, LogFileName(run.LogNumber)) && number < kLastLogNumber);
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
