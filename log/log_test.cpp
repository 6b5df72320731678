#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "log/log_file.h"
#include "log/log_header.h"
#include "platform/sim/sim_pc.h"
#include "platform/sim/status_lines.h"

namespace korvo {
namespace {

using sim::CallKind;
using sim::Node;
using sim::SimPc;

std::string S(const Text& t) { return std::string(t.Data(), t.Length()); }

TEST(LogNumberTest, AtLeastThreeDigits) {
  EXPECT_EQ(S(MakeLogNumber(1)), "001");
  EXPECT_EQ(S(MakeLogNumber(42)), "042");
  EXPECT_EQ(S(MakeLogNumber(100)), "100");
  EXPECT_EQ(S(MakeLogNumber(1000)), "1000");
}

TEST(OpenLogTest, CountsOldLogsAndTakesLowestFreeNumber) {
  struct Case {
    const char* name;
    std::function<void(Node&)> stage;
    const char* count_line;  // message|colour
    const char* chosen;
  } cases[] = {
      {"empty", [](Node&) {}, "found no log|2", "korvo001.txt"},
      {"gap first",
       [](Node& f) {
         f.AddFileWithBytes("korvo001.txt", "one");
         f.AddFileWithBytes("korvo003.txt", "three");
       },
       "found \"2\" logs|15", "korvo002.txt"},
      {"one log", [](Node& f) { f.AddFile("korvo001.txt", 5); }, "found \"1\" logs|15", "korvo002.txt"},
      {"counted, blocks nothing",
       [](Node& f) {
         f.AddFile("korvo.txt", 1);
         f.AddFile("korvo_a.txt", 1);
       },
       "found \"2\" logs|15", "korvo001.txt"},
      {"folder of that name", [](Node& f) { f.AddFolder("korvo001.txt"); }, "found \"1\" logs|15", "korvo002.txt"},
      {"hidden file", [](Node& f) { f.AddFile("korvo001.txt", 0, attr::kHidden); }, "found \"1\" logs|15",
       "korvo002.txt"},
      {"system read-only file", [](Node& f) { f.AddFile("korvo001.txt", 0, attr::kSystem | attr::kReadOnly); },
       "found \"1\" logs|15", "korvo002.txt"},
      {"capitals", [](Node& f) { f.AddFile("KORVO001.TXT", 0); }, "found \"1\" logs|15", "korvo002.txt"},
      {"001 to 099",
       [](Node& f) {
         for (int i = 1; i <= 99; ++i) f.AddFile("korvo" + S(MakeLogNumber(i)) + ".txt", 0);
       },
       "found \"99\" logs|15", "korvo100.txt"},
      {"001 to 999",
       [](Node& f) {
         for (int i = 1; i <= 999; ++i) f.AddFile("korvo" + S(MakeLogNumber(i)) + ".txt", 0);
       },
       "found \"999\" logs|15", "korvo1000.txt"},
  };
  for (const Case& c : cases) {
    SimPc pc;
    c.stage(pc.CurrentFolder);
    std::vector<std::pair<std::string, std::string>> before;
    for (auto& n : pc.CurrentFolder.Children) before.emplace_back(n->Name, pc.FileText(n->Name));
    RunState run(pc);
    OpenLog(run);

    auto lines = sim::StatusTexts(pc.Screen);
    ASSERT_EQ(lines.size(), 11u) << c.name;
    EXPECT_EQ(lines[1], c.count_line) << c.name;
    EXPECT_EQ(lines[3], "log could be called \"" + std::string(c.chosen) + "\"|15") << c.name;
    EXPECT_EQ(lines[7], "created \"" + std::string(c.chosen) + "\"|10") << c.name;
    EXPECT_EQ(S(run.LogFile.Name), c.chosen) << c.name;
    EXPECT_NE(run.LogFile.File, kNoHandle) << c.name;
    for (auto& [name, bytes] : before) EXPECT_EQ(pc.FileText(name), bytes) << c.name << " " << name;
  }
}

size_t Searches(const SimPc& pc) {
  size_t searches = 0;
  for (const std::string& call : pc.Calls) searches += call.rfind("find ", 0) == 0 ? 1 : 0;
  return searches;
}

// One listing counts, one more finds the number, however many logs there are.
TEST(OpenLogTest, ThreeThousandLogsTakeTwoListings) {
  SimPc pc;
  pc.RecordCalls = true;
  for (int i = 1; i <= 3000; ++i)
    if (i != 2718) pc.CurrentFolder.AddFile("korvo" + S(MakeLogNumber(i)) + ".txt", 0);
  pc.CurrentFolder.AddFile("korvo02718.txt", 0);  // not that number's name
  RunState run(pc);
  OpenLog(run);
  EXPECT_EQ(S(run.LogFile.Name), "korvo2718.txt");
  EXPECT_EQ(Searches(pc), 2u);
}

// Where names are cut to 8.3, korvo1000.txt is created as korvo100.txt, which exists: a few
// more numbers are tried, no old log is touched, and the screen says the log was not made.
TEST(OpenLogTest, EndsWhenEveryNumberIsTakenOnShortNames) {
  SimPc pc;
  pc.ShortNames = true;
  pc.RecordCalls = true;
  for (int i = 1; i <= 999; ++i) pc.CurrentFolder.AddFileWithBytes("korvo" + S(MakeLogNumber(i)) + ".txt", "old");
  RunState run(pc);
  OpenLog(run);
  auto lines = sim::StatusTexts(pc.Screen);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[3], "log could be called \"korvo1000.txt\"|15");
  EXPECT_EQ(lines[7], "not created \"korvo1015.txt\" (file exists)|4");
  EXPECT_EQ(Searches(pc), 2u);
  EXPECT_EQ(pc.Faults.Calls(CallKind::kCreateText), 16u);
  EXPECT_EQ(pc.FileText("korvo100.txt"), "old");
  EXPECT_EQ(run.LogFile.File, kNoHandle);
}

// A name taken between the search and the creation (another run, or a folder that cannot be
// listed) is never written over: the next free number is created, and the screen names it.
TEST(OpenLogTest, NameTakenSinceTheSearchMovesOn) {
  SimPc pc;
  pc.CurrentFolder.AddFileWithBytes("korvo001.txt", "other run");
  pc.CurrentFolder.AddFileWithBytes("korvo002.txt", "other run");
  pc.Faults.FailEvery(CallKind::kFindFirst, code::kAccessDenied);
  RunState run(pc);
  OpenLog(run);
  WriteLogHeader(run);
  CloseLog(run);
  auto lines = sim::StatusTexts(pc.Screen);
  EXPECT_EQ(lines[3], "log could be called \"korvo001.txt\"|15");
  EXPECT_EQ(lines[7], "created \"korvo003.txt\"|10");
  EXPECT_EQ(lines.back(), "log saved to \"korvo003.txt\"|10");
  EXPECT_EQ(pc.FileText("korvo001.txt"), "other run");
  EXPECT_EQ(pc.FileText("korvo002.txt"), "other run");
  EXPECT_EQ(pc.FileText("korvo003.txt").rfind("Korvo v0.39", 0), 0u);
  EXPECT_EQ(run.LogFile.Failure, code::kOk);
}

TEST(OpenLogTest, FailedSearchCountsAsNoMatch) {
  SimPc pc;
  pc.Faults.FailEvery(CallKind::kFindFirst, code::kAccessDenied);
  RunState run(pc);
  OpenLog(run);
  auto lines = sim::StatusTexts(pc.Screen);
  EXPECT_EQ(lines[1], "found no log|2");
  EXPECT_EQ(S(run.LogFile.Name), "korvo001.txt");
}

// The screen never claims a log that is not there: the created and saved lines become
// failure lines naming the system's reason, and the failure stays for the exit code.
TEST(OpenLogTest, FailedLogIsNamedAsFailed) {
  struct Case {
    const char* name;
    std::function<void(SimPc&)> fault;
    const char* created;
    const char* saved;
    std::string kept;  // what the log holds afterwards
  } cases[] = {
      {"not created", [](SimPc& pc) { pc.Faults.FailEvery(CallKind::kCreateText, code::kAccessDenied); },
       "not created \"korvo001.txt\" (access denied)|4", "log not saved to \"korvo001.txt\" (access denied)|4", ""},
      {"not reopened", [](SimPc& pc) { pc.Faults.FailEvery(CallKind::kAppendText, code::kAccessDenied); },
       "created \"korvo001.txt\"|10", "log not saved to \"korvo001.txt\" (access denied)|4", ""},
      {"disk full in the header", [](SimPc& pc) { pc.TextRoom = 60; }, "created \"korvo001.txt\"|10",
       "log not saved to \"korvo001.txt\" (disk full)|4",
       "Korvo v0.39, released 22nd May 2009  by the Korvo team\r\nkorv"},
      {"close fails", [](SimPc& pc) { pc.Faults.FailEvery(CallKind::kCloseText, code::kAccessDenied); },
       "created \"korvo001.txt\"|10", "log not saved to \"korvo001.txt\" (access denied)|4", ""},
      // Removed by somebody else while the run writes it: every line goes with it.
      {"removed while written",
       [](SimPc& pc) {
         pc.OnCall = [&pc](const std::string& call) {
           if (call.rfind("write korvo001.txt", 0) == 0) pc.Unlink("korvo001.txt");
         };
       },
       "created \"korvo001.txt\"|10", "log not saved to \"korvo001.txt\" (no file found)|4", ""},
  };
  for (const Case& c : cases) {
    SimPc pc;
    c.fault(pc);
    RunState run(pc);
    OpenLog(run);
    WriteLogHeader(run);
    WriteLogLine(run, "a line after the fault");
    CloseLog(run);
    auto lines = sim::StatusTexts(pc.Screen);
    EXPECT_EQ(lines[7], c.created) << c.name;
    EXPECT_EQ(lines.back(), c.saved) << c.name;
    EXPECT_NE(run.LogFile.Failure, code::kOk) << c.name;
    EXPECT_EQ(pc.FileText("korvo001.txt"), c.kept) << c.name;
  }
}

TEST(LogHeaderTest, HeaderByteForByte) {
  SimPc pc;
  pc.Today = {2010, 1, 3};
  pc.StartTime = {14, 30, 5, 0};  // the pauses of the status lines move it on a little
  RunState run(pc);
  OpenLog(run);
  WriteLogHeader(run);
  CloseLog(run);
  EXPECT_EQ(pc.FileText("korvo001.txt"),
            "Korvo v0.39, released 22nd May 2009  by the Korvo team\r\n"
            "korvo.invalid\r\n"
            "download actual version at: korvo.invalid/download\r\n"
            "distributed by the Korvo team\r\n"
            "korvo.invalid\r\n"
            "download actual version at: korvo.invalid/download\r\n"
            "Log created 2010/01/03 14:30:05\r\n"
            "\r\n"
            "\r\n");
  auto lines = sim::StatusTexts(pc.Screen);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 11, lines.end()),
            (std::vector<std::string>{"making log headlines|7", "checking version|7", "saving log time|7",
                                      "log started correctly|8", "closing log file|7",
                                      "log saved to \"korvo001.txt\"|10"}));
}

TEST(LogHeaderTest, CreationLine) {
  LogCreatedState last_of_2009{{2009, 12, 31}, {0, 0, 0, 0}};
  EXPECT_EQ(S(CreationLine(last_of_2009)), "Log created 2009/12/31 0:00:00");
  LogCreatedState example{{2009, 5, 22}, {9, 5, 7, 3}};
  EXPECT_EQ(S(CreationLine(example)), "Log created 2009/05/22 9:05:07");
}

TEST(WriteElapsedTest, StatesTheTrueElapsedTime) {
  constexpr uint64_t kMs = 1000000;
  struct Case {
    uint64_t start_ms, end_ms;  // on the clock that never goes back
    const char* line;
  } cases[] = {
      {30500, 45200, "Run taken 14s, 70ms"},
      {30500, 60200, "Run taken 29s, 70ms"},   // a borrow from the hundredths
      {12990, 13000, "Run taken 0s, 1ms"},
      {12059, 12051 + 8, "Run taken 0s, 0ms"},  // equal
      {0, 75050, "Run taken 75s, 5ms"},        // minutes fold into seconds
      {0, 3720000, "Run taken 3720s, 0ms"},    // 1 h 2 min
      {12345, 12349, "Run taken 0s, 0ms"},     // within one hundredth
  };
  for (const Case& c : cases) {
    SimPc pc;
    RunState run(pc);
    pc.CreateText("log", run.LogFile.File);
    pc.ElapsedNanoseconds = c.start_ms * kMs;
    Stamp start = pc.ReadMonotonic();
    pc.MonotonicSteps.push_back((c.end_ms - c.start_ms) * kMs);
    WriteElapsed(run, "Run taken ", start);
    EXPECT_EQ(pc.FileText("log"), std::string(c.line) + "\r\n");
  }
}

// A wall clock set back an hour in the middle of the run (summer time ends) changes the time
// stamps only: the elapsed time is still the time that passed.
TEST(WriteElapsedTest, WallClockSetBackChangesNothing) {
  SimPc pc;
  RunState run(pc);
  pc.CreateText("log", run.LogFile.File);
  pc.WallTimes = {{3, 0, 0, 0}, {2, 0, 1, 0}};
  run.RunStart = pc.ReadTime();
  run.RunStartStamp = pc.ReadMonotonic();
  pc.MonotonicSteps.push_back(1500000000);
  EXPECT_EQ(pc.ReadTime().Hour, 2);
  WriteElapsed(run, "Run taken ", run.RunStartStamp);
  EXPECT_EQ(pc.FileText("log"), "Run taken 1s, 50ms\r\n");
}

}  // namespace
}  // namespace korvo
