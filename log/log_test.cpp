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

// Where names are cut to 8.3, korvo1000.txt is found as korvo100.txt: the search must end
// there instead of trying every number up to the last, and no old log may be touched.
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
  size_t searches = 0;
  for (const std::string& call : pc.Calls) searches += call.rfind("find ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(searches, 1u + 1000u);  // the count, then the numbers 1 to 1000
  EXPECT_EQ(pc.FileText("korvo100.txt"), "old");
}

TEST(OpenLogTest, FailedSearchCountsAsNoMatch) {
  SimPc pc;
  pc.CurrentFolder.AddFile("korvo001.txt", 0);
  pc.CurrentFolder.SearchFailCode = code::kAccessDenied;
  pc.CurrentFolder.SearchFailTimes = Node::kAlways;
  RunState run(pc);
  OpenLog(run);
  auto lines = sim::StatusTexts(pc.Screen);
  EXPECT_EQ(lines[1], "found no log|2");
  EXPECT_EQ(S(run.LogFile.Name), "korvo001.txt");
}

TEST(OpenLogTest, FailedCreationShowsTheSameLinesAndLosesOnlyTheLog) {
  SimPc ok_pc;
  RunState ok_run(ok_pc);
  OpenLog(ok_run);
  WriteLogHeader(ok_run);
  CloseLog(ok_run);

  SimPc pc;
  pc.FailCreate = true;
  RunState run(pc);
  OpenLog(run);
  WriteLogHeader(run);
  CloseLog(run);
  EXPECT_EQ(sim::StatusTexts(pc.Screen), sim::StatusTexts(ok_pc.Screen));
  EXPECT_FALSE(pc.Exists("korvo001.txt"));
  EXPECT_EQ(pc.Counts.Writes, 0);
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
  struct Case {
    TimeOfDay start, end;
    const char* line;
  } cases[] = {
      {{10, 0, 30, 50}, {10, 0, 45, 20}, "Run taken 14s, 70ms"},
      {{10, 0, 30, 50}, {10, 1, 0, 20}, "Run taken 29s, 70ms"},  // borrow from a second of 0
      {{10, 0, 12, 99}, {10, 0, 13, 0}, "Run taken 0s, 1ms"},
      {{10, 0, 12, 5}, {10, 0, 12, 5}, "Run taken 0s, 0ms"},
      {{10, 0, 0, 0}, {10, 1, 15, 5}, "Run taken 75s, 5ms"},     // minutes fold into seconds
      {{10, 0, 0, 0}, {11, 2, 0, 0}, "Run taken 3720s, 0ms"},    // 1 h 2 min
      {{23, 59, 59, 50}, {0, 0, 1, 0}, "Run taken 1s, 50ms"},    // across midnight
  };
  for (const Case& c : cases) {
    SimPc pc;
    pc.StartTime = c.end;
    RunState run(pc);
    pc.CreateText("log", run.LogFile.File);
    WriteElapsed(run, "Run taken ", c.start);
    EXPECT_EQ(pc.FileText("log"), std::string(c.line) + "\r\n");
  }
}

}  // namespace
}  // namespace korvo
