#include "log/log_file.h"

#include "base/failure_text.h"
#include "console/console.h"
#include "platform/platform.h"

namespace korvo {

namespace {

// Numbers tried after the chosen one when its name was taken in the meantime.
constexpr int32_t kCreateAttempts = 16;
// The numbers one listing can mark: a block of the memory service holds one bit each.
constexpr int32_t kMarkableNumbers = 65535 * 8;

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

bool SameLetter(uint8_t a, char lower) { return (a | 0x20) == static_cast<uint8_t>(lower); }

// The number whose log has this name, without regard to case; 0 when it is no log's name
// ("korvo.txt", "korvo01.txt", "korvo0001.txt").
int32_t NumberOfName(const Text& name) {
  const char kHead[] = "korvo";
  const char kTail[] = ".txt";
  uint16_t length = name.Length();
  if (length < 5 + 3 + 4 || length > 5 + 9 + 4) return 0;
  for (uint16_t i = 0; i < 5; ++i)
    if (!SameLetter(name[i], kHead[i])) return 0;
  if (name[length - 4] != '.') return 0;
  for (uint16_t i = 1; i < 4; ++i)
    if (!SameLetter(name[length - 4 + i], kTail[i])) return 0;
  int32_t number = 0;
  Text digits;
  for (uint16_t i = 5; i < length - 4; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    number = number * 10 + (name[i] - '0');
    digits.AppendChar(name[i]);
  }
  return number > 0 && MakeLogNumber(number) == digits ? number : 0;
}

Text Quoted(const char* before, const Text& inside, const char* after) {
  return Text(before).AppendChar('"').Append(inside).AppendChar('"').Append(after);
}

// The lowest number whose name no entry of the folder has, from one listing of it. With count
// names that look like logs, that number is at most count + 1, so one bit for each number up to
// there is enough; a name that was not listed is caught when the log is created.
int32_t ChooseLogNumber(RunState& run, int32_t count) {
  int32_t limit = count < kMarkableNumbers ? count + 1 : kMarkableNumbers;
  uint16_t bytes = static_cast<uint16_t>((limit + 7) / 8);
  auto* taken = static_cast<uint8_t*>(run.Pc.Obtain(bytes));
  if (taken == nullptr) return 1;
  for (uint16_t i = 0; i < bytes; ++i) taken[i] = 0;
  SearchEntry entry;
  int result = run.Pc.FindFirst("korvo*.txt", attr::kAll, entry);
  while (result == code::kOk) {
    int32_t number = NumberOfName(entry.Name);
    if (number > 0 && number <= limit) taken[(number - 1) / 8] |= static_cast<uint8_t>(1 << ((number - 1) % 8));
    result = run.Pc.FindNext(entry);
  }
  int32_t number = 1;
  while (number <= limit && (taken[(number - 1) / 8] & (1 << ((number - 1) % 8))) != 0) ++number;
  run.Pc.Release(taken, bytes);
  return number;
}

// Exclusive creation: a name that was taken since the search moves on to the next number,
// so that two runs started together never share a log.
int CreateLog(RunState& run, int32_t number) {
  int result = code::kOk;
  for (int32_t attempt = 0; attempt < kCreateAttempts; ++attempt, ++number) {
    run.LogNumber = MakeLogNumber(number);
    run.LogFile.Name = LogFileName(run.LogNumber);
    result = run.Pc.CreateText(run.LogFile.Name, run.LogFile.File);
    if (result != code::kFileExists) break;
  }
  if (result != code::kOk) run.LogFile.File = kNoHandle;
  return result;
}

// What the system said, as the failure line names it.
Text Reason(int failure) {
  Text words(FailureText(failure));
  return words.Empty() ? Text("error ").AppendSigned(failure) : words;
}

Text FailureLine(const char* before, const Text& name, int failure) {
  return Quoted(before, name, " (").Append(Reason(failure)).AppendChar(')');
}

void NoteFailure(RunState& run, int result) {
  if (result != code::kOk && run.LogFile.Failure == code::kOk) run.LogFile.Failure = result;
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
  int32_t number = ChooseLogNumber(run, count);
  run.LogNumber = MakeLogNumber(number);
  EndStep(run);
  Text name = LogFileName(run.LogNumber);
  ShowDone(run, Quoted("log could be called ", name, ""), colour::kWhite);

  ShowStep(run, "preparing log", colour::kLightGrey);
  run.LogFile.Name = name;
  EndStep(run);

  ShowStep(run, "creating log file", colour::kLightGrey);
  run.LogFile.File = kNoHandle;
  run.LogFile.Failure = CreateLog(run, number);
  EndStep(run);

  ShowStep(run, "starting timers", colour::kLightGrey);
  run.LogCreated.Day = pc.ReadDate();
  run.LogCreated.Time = pc.ReadTime();
  EndStep(run);
  if (run.LogFile.Failure == code::kOk) {
    ShowDone(run, Quoted("created ", run.LogFile.Name, ""), colour::kLightGreen);
  } else {
    ShowDone(run, FailureLine("not created ", run.LogFile.Name, run.LogFile.Failure), colour::kRed);
  }

  ShowStep(run, "begin logging", colour::kLightGrey);
  if (run.LogFile.File != kNoHandle) NoteFailure(run, pc.CloseText(run.LogFile.File));
  run.LogFile.File = kNoHandle;
  EndStep(run);

  ShowStep(run, "initing log", colour::kLightGrey);
  if (run.LogFile.Failure == code::kOk) NoteFailure(run, pc.AppendText(run.LogFile.Name, run.LogFile.File));
  if (run.LogFile.Failure != code::kOk) run.LogFile.File = kNoHandle;
  EndStep(run);

  ShowDone(run, "log ready", colour::kLightGrey);
}

void CloseLog(RunState& run) {
  ShowStep(run, "closing log file", colour::kLightGrey);
  // A log removed meanwhile, or its whole folder, would take every line written to it along:
  // the screen must not name it as saved.
  if (run.LogFile.File != kNoHandle) {
    NoteFailure(run, run.Pc.CheckText(run.LogFile.File, run.LogFile.Name));
    NoteFailure(run, run.Pc.CloseText(run.LogFile.File));
  }
  run.LogFile.File = kNoHandle;
  EndStep(run);
  if (run.LogFile.Failure == code::kOk) {
    ShowDone(run, Quoted("log saved to ", run.LogFile.Name, ""), colour::kLightGreen);
  } else {
    ShowDone(run, FailureLine("log not saved to ", run.LogFile.Name, run.LogFile.Failure), colour::kRed);
  }
}

// After a failed write the log stops where it failed, so that what it holds is whole.
void WriteLog(RunState& run, const Text& text) {
  if (run.LogFile.File == kNoHandle || run.LogFile.Failure != code::kOk) return;
  NoteFailure(run, run.Pc.WriteText(run.LogFile.File, text));
}

void EndLogLine(RunState& run) { WriteLog(run, "\r\n"); }

void WriteLogLine(RunState& run, const Text& text) {
  WriteLog(run, text);
  EndLogLine(run);
}

}  // namespace korvo
