// The fault sweep: a whole run on the simulated PC once for every place in it where a call can
// fail, failing that call once and from then on, and each time what must hold whatever fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/failure_text.h"
#include "platform/sim/fault_injector.h"
#include "platform/sim/sim_cdrom.h"
#include "platform/sim/sim_pc.h"
#include "platform/sim/status_lines.h"
#include "run/run.h"

namespace korvo {
namespace {

using sim::CallKind;
using sim::FailedCall;
using sim::Fault;
using sim::Node;
using sim::SimPc;
using Lines = std::vector<std::string>;

// The failures each kind of call can really have, as DOS and the Linux platform give them.
std::vector<int> FailuresOf(CallKind kind) {
  switch (kind) {
    case CallKind::kFindFirst: return {2, 3, 5, 152, 161};
    case CallKind::kFindNext: return {152, 161, 162};
    case CallKind::kCreateText: return {3, 4, 5, 39, 80, 150};
    case CallKind::kAppendText: return {2, 3, 4, 5};
    case CallKind::kWriteText: return {5, 39, 160, sim::kShortRead};
    case CallKind::kCloseText: return {39, 160};
    case CallKind::kCheckText: return {2, 5, 200};
    case CallKind::kOpenRecords: return {2, 3, 4, 5, 152, 161};
    case CallKind::kSeek: return {156, 161};
    case CallKind::kFileSize: return {5, 161};
    case CallKind::kReadRecords: return {5, 152, 161, sim::kShortRead};
    case CallKind::kWriteRecords: return {5, 39, 160, sim::kShortRead};
    case CallKind::kCloseRecords: return {5, 161};
    case CallKind::kCreateScratch: return {3, 4, 5, 39, 150};
    case CallKind::kRemoveScratch: return {5, 160};
    case CallKind::kObtain: return {code::kOutOfMemory};
    case CallKind::kMediumStatus: return {152};
    case CallKind::kInterrupt: return {1, 15};
  }
  return {};
}

// The calls that reach the medium, where it can go away.
bool CanLoseItsMedium(CallKind kind) {
  switch (kind) {
    case CallKind::kFindFirst:
    case CallKind::kFindNext:
    case CallKind::kOpenRecords:
    case CallKind::kSeek:
    case CallKind::kFileSize:
    case CallKind::kReadRecords:
    case CallKind::kCloseRecords:
    case CallKind::kMediumStatus:
      return true;
    default:
      return false;
  }
}

// What the current folder holds before a run: two logs of earlier runs with a gap between them,
// and a file named as a scratch file would be (the program itself), none of them the run's.
const std::map<std::string, std::string> kEarlierFiles = {
    {"korvo001.txt", "an earlier run's log\r\n"},
    {"korvo003.txt", "a later run's log\r\n"},
    {"korvo", "the program\n"},
};

// The machine of every run: one CD unit D: whose medium is like the sample disc.
void Stage(SimPc& pc) {
  for (const auto& [name, bytes] : kEarlierFiles) pc.CurrentFolder.AddFileWithBytes(name, bytes);
  sim::SimCdrom cd;
  cd.Abstracts[3] = sim::AbstractBytes("ABSTRACT.TXT");
  cd.Install(pc);
  Node& d = pc.Drive('D');
  d.AddFile("KORVOSAMPLE", 0, attr::kVolume);
  d.AddFile("ABSTRACT.TXT", 40);
  d.AddFile("HIDDEN.SYS", 50, attr::kHidden);
  d.AddFolder("DATA").AddFile("SAMPLES.DAT", 70000);
  Node& docs = d.AddFolder("DOCS");
  docs.AddFile("README.TXT", 1200);
  docs.AddFolder("NOTES").AddFile("TODO.TXT", 300);
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return s;
}

bool StartsWith(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }

// The open status line's message: the cursor's row after its stamp, up to the block.
std::string CurrentStep(const sim::ScreenModel& screen) {
  std::string row;
  for (int c = 1; c <= sim::ScreenModel::kColumns; ++c) {
    uint8_t ch = screen.At(c, screen.Row()).Char;
    if (ch == kBlock) break;
    row += static_cast<char>(ch);
  }
  size_t blank = row.find(' ');
  return blank == std::string::npos ? row : row.substr(blank + 1);
}

// A line whose figures are times, cut to what does not change from run to run.
std::string Steady(const std::string& line) {
  for (const char* head : {"Log created ", "Detection taken ", "Run taken "})
    if (StartsWith(line, head)) return head;
  return line;
}

// The status lines, with those that name the log or count the old ones cut to their kind.
Lines SteadyStatus(const Lines& status) {
  Lines out;
  for (const std::string& s : status) {
    if (StartsWith(s, "found ")) {
      out.push_back("found");
    } else if (StartsWith(s, "log could be called ") || StartsWith(s, "created \"") || StartsWith(s, "log saved to ")) {
      out.push_back(s.substr(0, s.find('"')));
    } else {
      out.push_back(s);
    }
  }
  return out;
}

// The four benchmarks: the step on the screen while one runs, and its log line's head.
struct BenchmarkNames {
  const char* Step;
  const char* Line;
};
constexpr BenchmarkNames kBenchmarks[] = {
    {"performing raw read benchmark", "Reading, unit D:\\ : "},
    {"performing random read benchmark", "Random reading, unit D:\\ : "},
    {"performing random access benchmark", "Random access, unit D:\\ : "},
    {"performing transfer benchmark", "Transfer, unit D:\\ : "},
};

// A failure of these on the medium leaves nothing to time: the benchmark must say "failed".
bool SpoilsTheTiming(CallKind kind) {
  return kind == CallKind::kOpenRecords || kind == CallKind::kFileSize || kind == CallKind::kSeek ||
         kind == CallKind::kReadRecords || kind == CallKind::kMediumStatus;
}

// The lines of the survey: after the abstract's, before the detection's time.
Lines SurveyLines(const Lines& log) {
  Lines out;
  bool in = false;
  for (const std::string& line : log) {
    if (StartsWith(line, "Detection taken ")) break;
    if (in) out.push_back(line);
    if (StartsWith(line, "Loaded (D:\\) abstract: ")) in = true;
  }
  return out;
}

// The text between the first pair of quotes.
std::string Quoted(const std::string& s) {
  size_t open = s.find('"');
  size_t close = s.find('"', open + 1);
  return open == std::string::npos || close == std::string::npos ? "" : s.substr(open + 1, close - open - 1);
}

std::string CodeName(int code) {
  if (code == sim::kShortRead) return "cut short";
  if (code == sim::kMediumGone) return "medium gone";
  return std::to_string(code);
}

// One run of the sweep: which call fails, and how.
struct Row {
  CallKind Kind;
  uint32_t At;
  int Code;
  bool FromThenOn;

  std::string Name() const {
    std::string span = Code == sim::kMediumGone ? "" : FromThenOn ? " from then on" : " once";
    return std::string(sim::KindName(Kind)) + " #" + std::to_string(At) + " " + CodeName(Code) + span;
  }
};

struct Failure {
  FailedCall Call;
  std::string Step;
};

// What a run left: its screen, its exit, its files, and every call that failed in it.
struct Outcome {
  int ExitCode = -1;
  int LinesRead = 0;
  Lines Status;
  std::vector<Failure> Failures;
  std::map<std::string, std::string> Files;  // the current folder's, by name
  Lines Log;
  std::string LogName;
  std::string LogBytes;
};

Outcome Run(SimPc& pc) {
  Outcome out;
  pc.ExitCode = -1;
  pc.LinesRead = 0;
  pc.Faults.OnFailure = [&](const FailedCall& call) {
    std::string step = CurrentStep(pc.Screen);
    // A fault from then on can fail thousands of calls in one place: each place once is enough.
    if (!out.Failures.empty()) {
      const Failure& last = out.Failures.back();
      if (last.Call.Kind == call.Kind && last.Call.Code == call.Code && last.Call.Name == call.Name &&
          last.Step == step)
        return;
    }
    out.Failures.push_back(Failure{call, step});
  };
  RunKorvo(pc);
  pc.Faults.OnFailure = nullptr;
  out.ExitCode = pc.ExitCode;
  out.LinesRead = pc.LinesRead;
  out.Status = sim::StatusTexts(pc.Screen);
  for (const auto& child : pc.CurrentFolder.Children) out.Files[child->Name] = pc.FileText(child->Name);
  for (const std::string& s : out.Status)
    if (StartsWith(s, "created \"") || StartsWith(s, "not created \"")) out.LogName = Quoted(s);
  if (!out.LogName.empty()) {
    out.Log = pc.LogLines(out.LogName);
    out.LogBytes = pc.FileText(out.LogName);
  }
  return out;
}

// The clean run, and where its calls can fail.
struct Sweep {
  Sweep() {
    SimPc pc;
    Stage(pc);
    pc.Faults.OnTake = [this](CallKind kind, uint8_t letter) {
      Trace.push_back(static_cast<uint8_t>(static_cast<int>(kind) * 2 + (letter != 0 ? 1 : 0)));
    };
    Clean = Run(pc);
    for (int k = 0; k < sim::kCallKinds; ++k) CleanCalls[k] = pc.Faults.Calls(static_cast<CallKind>(k));
    Budget = pc.Faults.Ticks() * 2 + 100000;
    FindPlaces();
  }

  // Each call whose neighbours, kinds and drives, kWindow on each side, are those of no call
  // before it: a call in the middle of a benchmark's iterations, or of a folder's listing, does
  // what the one before it did, and failing it would take the path that failing that one took.
  static constexpr size_t kWindow = 4;
  static_assert((2 * kWindow + 1) * 6 <= 64, "a window fits one 64-bit key");
  void FindPlaces() {
    std::unordered_set<uint64_t> seen;
    uint32_t nth[sim::kCallKinds] = {};
    for (size_t i = 0; i < Trace.size(); ++i) {
      int kind = Trace[i] / 2;
      ++nth[kind];
      // Six bits a call (kinds times two drives fit), one more for each place before the trace's
      // start or after its end.
      uint64_t around = 0;
      for (size_t j = i; j < i + 2 * kWindow + 1; ++j) {
        bool inside = j >= kWindow && j - kWindow < Trace.size();
        around = around << 6 | (inside ? Trace[j - kWindow] + 1u : 0u);
      }
      if (seen.insert(around).second) Places[kind].push_back(Place{nth[kind], (Trace[i] & 1) != 0});
    }
  }

  struct Place {
    uint32_t At;
    bool OnMedium;
  };

  // The runs of a kind's places: each fails once and from then on, the kind's failures taken in
  // turn (a kind of fewer places than failures goes round its places until each failure had its
  // turn), and on the medium once more with the medium gone there.
  std::vector<Row> Rows(CallKind kind, size_t every = 1) const {
    std::vector<Row> rows;
    std::vector<int> codes = FailuresOf(kind);
    const std::vector<Place>& places = Places[static_cast<int>(kind)];
    if (places.empty()) return rows;
    for (size_t i = 0; i < std::max(places.size(), codes.size()); i += every) {
      const Place& place = places[i % places.size()];
      rows.push_back(Row{kind, place.At, codes[i % codes.size()], false});
      rows.push_back(Row{kind, place.At, codes[(i + 1) % codes.size()], true});
      if (i < places.size() && place.OnMedium && CanLoseItsMedium(kind))
        rows.push_back(Row{kind, place.At, sim::kMediumGone, false});
    }
    return rows;
  }

  std::vector<uint8_t> Trace;
  Outcome Clean;
  uint32_t CleanCalls[sim::kCallKinds] = {};
  std::vector<Place> Places[sim::kCallKinds];
  uint64_t Budget = 0;
};

const Sweep& TheSweep() {
  static const Sweep sweep;
  return sweep;
}

// --- What must hold after every run.

void CheckEnding(const Outcome& out, Lines& problems) {
  if (out.ExitCode != 0 && out.ExitCode != kExitLogLost)
    problems.push_back("exit code " + std::to_string(out.ExitCode) + " is none that is documented");
  if (out.LinesRead != 1) problems.push_back("waited for Enter " + std::to_string(out.LinesRead) + " times");
  if (out.Status.empty() || !StartsWith(out.Status.back(), "press enter"))
    problems.push_back("the last status line is not the wait for Enter");
}

// The screen's created and saved lines, against what happened to the log.
void CheckLogClaims(const Sweep& sweep, const Outcome& out, Lines& problems) {
  std::string created, closed;
  for (const std::string& s : out.Status) {
    if (StartsWith(s, "created \"") || StartsWith(s, "not created \"")) created = s;
    if (StartsWith(s, "log saved to \"") || StartsWith(s, "log not saved to \"")) closed = s;
  }
  if (created.empty() || closed.empty()) {
    problems.push_back("no created or no saved line on the screen");
    return;
  }
  std::string name = out.LogName;
  bool exists = out.Files.count(name) != 0;
  if (StartsWith(created, "created \"") && !exists) problems.push_back("\"" + created + "\" but no such file");
  if (StartsWith(created, "not created \"") && exists) problems.push_back("\"" + created + "\" but the file is there");
  if (Quoted(closed) != name) problems.push_back("created one log and closed another: " + closed);

  const Failure* first = nullptr;
  for (const Failure& f : out.Failures)
    if (Upper(f.Call.Name) == Upper(name)) {
      first = &f;
      break;
    }
  bool saved = StartsWith(closed, "log saved to \"");
  if (saved && first != nullptr)
    problems.push_back("\"" + closed + "\" though " + sim::KindName(first->Call.Kind) + " on it failed");
  if (!saved && first == nullptr) problems.push_back("\"" + closed + "\" though nothing on it failed");
  if (saved != (out.ExitCode == 0))
    problems.push_back("\"" + closed + "\" with exit code " + std::to_string(out.ExitCode));
  if (!saved && first != nullptr) {
    int code = first->Call.Code == sim::kShortRead ? code::kDiskFull : first->Call.Code;
    std::string words = FailureText(code);
    std::string reason = "(" + (words.empty() ? "error " + std::to_string(code) : words) + ")";
    if (closed.find(reason) == std::string::npos)
      problems.push_back("\"" + closed + "\" does not give the first failure " + reason);
  }
  if (!saved) return;

  // A saved log holds the whole run: every line ended, and every line of a clean run that no
  // fault can change, in order, to the end.
  if (out.LogBytes.size() < 2 || out.LogBytes.substr(out.LogBytes.size() - 2) != "\r\n")
    problems.push_back("the saved log's last line is not ended");
  for (const std::string& line : out.Log)
    if (line.find_first_of("\r\n") != std::string::npos) problems.push_back("a line of the saved log is broken");
  Lines clean_survey = SurveyLines(sweep.Clean.Log);
  size_t at = 0;
  for (const std::string& line : sweep.Clean.Log) {
    bool may_change = std::find(clean_survey.begin(), clean_survey.end(), line) != clean_survey.end() ||
                      StartsWith(line, "Recognized ") || StartsWith(line, "Detected (") ||
                      StartsWith(line, "Loaded (");
    for (const BenchmarkNames& b : kBenchmarks) may_change = may_change || StartsWith(line, b.Line);
    if (may_change) continue;
    while (at < out.Log.size() && Steady(out.Log[at]) != Steady(line)) ++at;
    if (at == out.Log.size()) {
      problems.push_back("the saved log lacks \"" + line + "\"");
      return;
    }
    ++at;
  }
}

// A benchmark's time only when nothing it timed failed; "failed" only when something did; and in
// a saved log whose survey picked the clean run's file, one line of each benchmark.
void CheckResults(const Sweep& sweep, const Outcome& out, Lines& problems) {
  bool whole = out.ExitCode == 0 && SurveyLines(out.Log) == SurveyLines(sweep.Clean.Log);
  for (const BenchmarkNames& b : kBenchmarks) {
    size_t lines = 0;
    for (const std::string& line : out.Log) lines += StartsWith(line, b.Line) ? 1 : 0;
    if (whole && lines != 1)
      problems.push_back(std::to_string(lines) + " lines \"" + b.Line + "...\" in the saved log");
    bool spoiled = false, any = false;
    for (const Failure& f : out.Failures) {
      if (!StartsWith(f.Step, b.Step)) continue;
      any = true;
      spoiled = spoiled || (f.Call.Letter == 'D' && SpoilsTheTiming(f.Call.Kind));
    }
    for (const std::string& line : out.Log) {
      if (!StartsWith(line, b.Line)) continue;
      bool failed = StartsWith(line, std::string(b.Line) + "failed ");
      if (!failed && spoiled) problems.push_back("\"" + line + "\" though a call it timed failed");
      if (failed && !any) problems.push_back("\"" + line + "\" though nothing failed in it");
    }
  }
}

// A survey that counts or picks otherwise than the clean run says why.
void CheckSurvey(const Sweep& sweep, const Outcome& out, Lines& problems) {
  bool ended = false;
  for (const std::string& line : out.Log) ended = ended || StartsWith(line, "Detection taken ");
  if (!ended) return;  // a log that stops before the survey's end
  Lines survey = SurveyLines(out.Log);
  if (survey == SurveyLines(sweep.Clean.Log)) return;
  for (const std::string& line : survey)
    if (StartsWith(line, "Search medium D:\\  : failed ")) return;
  std::string got;
  for (const std::string& line : survey) got += "\"" + line + "\" ";
  problems.push_back("the survey logs " + got + "and no failure");
}

// Nothing left open, held or lying about that the next run would meet.
void CheckLeftovers(const SimPc& pc, const Outcome& out, Lines& problems) {
  if (pc.OpenFiles() != 0) problems.push_back(std::to_string(pc.OpenFiles()) + " files left open");
  if (pc.BlocksOut != 0) problems.push_back(std::to_string(pc.BlocksOut) + " blocks of memory not given back");
  if (pc.ScratchesLeft() > pc.Faults.Failures(CallKind::kRemoveScratch))
    problems.push_back(std::to_string(pc.ScratchesLeft()) + " scratch files left that no failed removal explains");
  for (const auto& [name, bytes] : kEarlierFiles) {
    auto it = out.Files.find(name);
    if (it == out.Files.end() || it->second != bytes) problems.push_back("the run changed \"" + name + "\"");
  }
  for (const auto& [name, bytes] : out.Files)
    if (name != out.LogName && kEarlierFiles.count(name) == 0)
      problems.push_back("file \"" + name + "\" left in the current folder");
}

// The first line where the next run's lines part from the clean run's.
void Difference(const char* what, const Lines& next, const Lines& clean, Lines& problems) {
  if (next == clean) return;
  size_t i = 0;
  while (i < next.size() && i < clean.size() && next[i] == clean[i]) ++i;
  problems.push_back(std::string("the next run's ") + what + " has \"" + (i < next.size() ? next[i] : "") +
                     "\" where a clean run's has \"" + (i < clean.size() ? clean[i] : "") + "\"");
}

// The same machine, the medium back and nothing failing: a run as sound as the clean one, and
// the first run's log untouched.
void CheckNextRun(const Sweep& sweep, SimPc& pc, const Outcome& first, Lines& problems) {
  pc.Faults.Clear();
  pc.GoneMedia.clear();
  Outcome next = Run(pc);
  if (next.ExitCode != 0) problems.push_back("the next run ends with " + std::to_string(next.ExitCode));
  Difference("screen", SteadyStatus(next.Status), SteadyStatus(sweep.Clean.Status), problems);
  Lines steady, clean;
  for (const std::string& line : next.Log) steady.push_back(Steady(line));
  for (const std::string& line : sweep.Clean.Log) clean.push_back(Steady(line));
  Difference("log", steady, clean, problems);
  for (const auto& [name, bytes] : first.Files) {
    auto it = next.Files.find(name);
    if (it == next.Files.end() || it->second != bytes) problems.push_back("the next run changed \"" + name + "\"");
  }
  if (pc.OpenFiles() != 0) problems.push_back("the next run left files open");
}

struct Tally {
  size_t Runs = 0;
  size_t NextRuns = 0;
  // The current folders the next runs were made on. All that a next run meets of the run before
  // is the names there (it never reads an old log, and a scratch file left is none that a run
  // meets), so a next run on a folder of the same names would be the same run.
  std::set<std::string> Listings;
  uint64_t Failed[sim::kCallKinds] = {};
  Lines Problems;
};

void SweepRow(const Sweep& sweep, const Row& row, Tally& tally) {
  SimPc pc;
  Stage(pc);
  pc.Faults.Budget = sweep.Budget;
  std::string name = row.Name();
  pc.Faults.OverBudget = [name] {
    std::fprintf(stderr, "%s: the run went on past its budget of calls; it would not end\n", name.c_str());
    std::abort();
  };
  pc.Faults.Add(Fault{row.Kind, row.At, row.Code, row.FromThenOn, 0});
  Outcome out = Run(pc);
  for (int k = 0; k < sim::kCallKinds; ++k) tally.Failed[k] += pc.Faults.Failures(static_cast<CallKind>(k));
  ++tally.Runs;
  Lines problems;
  if (pc.Faults.Failures(row.Kind) == 0) problems.push_back("the call did not fail");
  CheckEnding(out, problems);
  CheckLogClaims(sweep, out, problems);
  CheckResults(sweep, out, problems);
  CheckSurvey(sweep, out, problems);
  CheckLeftovers(pc, out, problems);
  std::string listing;
  for (const auto& child : pc.CurrentFolder.Children)
    listing += Upper(child->Name) + " " + std::to_string(child->Attribute) + "\n";
  if (tally.Listings.insert(listing).second) {
    ++tally.NextRuns;
    CheckNextRun(sweep, pc, out, problems);
  }
  for (const std::string& p : problems) tally.Problems.push_back(name + ": " + p);
}

void Report(const char* what, const Tally& tally, double seconds) {
  std::string failed;
  for (int k = 0; k < sim::kCallKinds; ++k)
    if (tally.Failed[k] != 0)
      failed += std::string(" ") + sim::KindName(static_cast<CallKind>(k)) + " " + std::to_string(tally.Failed[k]);
  std::printf("%s: %zu runs and %zu next runs in %.1f s; calls failed:%s\n", what, tally.Runs, tally.NextRuns, seconds,
              failed.c_str());
}

void ExpectNoProblems(const Tally& tally) {
  size_t shown = 0;
  for (const std::string& p : tally.Problems)
    if (++shown <= 40) ADD_FAILURE() << p;
  EXPECT_EQ(tally.Problems.size(), 0u);
}

class FaultSweepTest : public testing::TestWithParam<int> {};

// Every place of one kind; the whole sweep is every kind's test.
TEST_P(FaultSweepTest, EveryPlace) {
  const Sweep& sweep = TheSweep();
  CallKind kind = static_cast<CallKind>(GetParam());
  auto start = std::chrono::steady_clock::now();
  Tally tally;
  for (const Row& row : sweep.Rows(kind)) SweepRow(sweep, row, tally);
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%s: %u calls in a clean run, %zu places\n", sim::KindName(kind),
              sweep.CleanCalls[static_cast<int>(kind)], sweep.Places[static_cast<int>(kind)].size());
  Report(sim::KindName(kind), tally, took.count());
  EXPECT_GT(tally.Runs, 0u) << "a clean run makes no such call";
  EXPECT_EQ(sweep.Clean.ExitCode, 0) << "the clean run";
  EXPECT_TRUE(sweep.Clean.Failures.empty()) << "the clean run";
  ExpectNoProblems(tally);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, FaultSweepTest, testing::Range(0, sim::kCallKinds), [](const auto& info) {
  return std::string(sim::KindName(static_cast<CallKind>(info.param)));
});

// The quick path's share: every seventh place of every kind.
TEST(FaultSampleTest, EverySeventhPlace) {
  const Sweep& sweep = TheSweep();
  auto start = std::chrono::steady_clock::now();
  Tally tally;
  for (int k = 0; k < sim::kCallKinds; ++k)
    for (const Row& row : sweep.Rows(static_cast<CallKind>(k), 7)) SweepRow(sweep, row, tally);
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  Report("every seventh place", tally, took.count());
  ExpectNoProblems(tally);
}

}  // namespace
}  // namespace korvo
