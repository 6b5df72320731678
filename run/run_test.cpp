/*
 * Drives a whole run on a simulated machine and compares what it leaves behind: status lines, log
 * file, lines read from the keyboard and exit code. A test stages the machine first, then builds a
 * RunState on it, calls RunSequence and inspects both. The machine has to exist before the record,
 * which reserves its label buffer from it and keeps a reference to it. Expected screens are joined
 * from shared pieces in run order: opening, detection, benchmarks or their skipping, closing.
 */
#include "run/run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_cdrom.h"
#include "platform/sim/sim_pc.h"
#include "platform/sim/status_lines.h"

namespace korvo {
namespace {

using sim::SimCdrom;
using sim::SimPc;
using Lines = std::vector<std::string>;

// The status lines every run on an empty folder opens with: the log set up, then the device count.
Lines Opening(const std::string& count) {
  // An entry is the text of a status line, a bar and its colour number, so light grey steps end in
  // 7 and red failures in 4. A changed colour breaks the comparison just as a changed word does.
  return {"starting|7", "searching log files|7", "found no log|2", "preparing new log file|7",
          "log could be called \"korvo001.txt\"|15", "preparing log|7", "creating log file|7",
          "starting timers|7", "created \"korvo001.txt\"|10", "begin logging|7", "initing log|7",
          "log ready|7", "making log headlines|7", "checking version|7", "saving log time|7",
          "log started correctly|8", "starting detection|7", "detecting devices|7",
          "devices: \"" + count + "\"|15"};
}

Lines Concat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> Banner(SimPc& pc) {
  std::vector<std::string> rows;
  auto history = pc.Screen.History();
  // The second bound matters when a run stops early: fewer rows come back and the comparison
  // fails, with no index past the history.
  for (size_t i = 0; i < 8 && i < history.size(); ++i) rows.push_back(sim::ScreenModel::RowText(history[i]));
  return rows;
}

TEST(RunTest, NoDeviceEnding) {
  SimPc pc;
  // The run begins in the last second of the day, so a start time read after midnight would show
  // hour 0 and not the 23 expected below.
  pc.StartTime = {23, 59, 59, 90};
  RunState run(pc);
  RunSequence(run);

  EXPECT_EQ(sim::StatusTexts(pc.Screen),
            Concat(Opening("0"), {"no device found|4", "finishing log|7", "closing log file|7",
                                  "log saved to \"korvo001.txt\"|10", "press enter|7"}));
  EXPECT_EQ(Banner(pc), (Lines{"Korvo v0.39", "by the Korvo team", "korvo.invalid",
                               "distributed by the Korvo team", "korvo.invalid",
                               "download actual version at:", "korvo.invalid/download",
                               "korvo.invalid/download"}));
  // RunStart is read before the screen is cleared, so the first stamp is later than it.
  EXPECT_EQ(run.RunStart.Hour, 23);
  EXPECT_EQ(pc.ExitCode, 0);
  EXPECT_EQ(pc.LinesRead, 1);
  // Two empty rows after the last status line, and the cursor on the row after them.
  auto history = pc.Screen.History();
  // Stops the test here on a short history, since the unsigned size() - 4 below would wrap round
  // to a huge index.
  ASSERT_GE(history.size(), 4u);
  EXPECT_EQ(sim::ScreenModel::RowText(history[history.size() - 2]), "");
  EXPECT_EQ(sim::ScreenModel::RowText(history[history.size() - 3]), "");
  EXPECT_NE(sim::ScreenModel::RowText(history[history.size() - 4]), "");
  EXPECT_EQ(pc.Screen.Column(), 1);
  EXPECT_EQ(pc.Screen.Colour(), colour::kLightGrey);

  Lines log = pc.LogLines("korvo001.txt");
  ASSERT_EQ(log.size(), 11u);
  EXPECT_EQ(log[9], "Found 0 devices");
  // With start position 0, rfind can match only at the beginning, which makes this a prefix test;
  // the elapsed time after the prefix is left open.
  EXPECT_EQ(log[10].rfind("Run taken ", 0), 0u);
  EXPECT_EQ(pc.FileText("korvo001.txt").substr(pc.FileText("korvo001.txt").size() - 2), "\r\n");
}

// A log that could not be written ends the run with its own exit code, the rest of the
// run unchanged.
TEST(RunTest, LostLogEndsWithItsExitCode) {
  const char* faults[] = {"not created", "disk full", "removed"};
  for (const char* fault : faults) {
    SimPc pc;
    // Compares pointers, not characters: fault is a copy of one of the array's own elements.
    if (fault == faults[0]) {
      pc.Faults.FailEvery(sim::CallKind::kCreateText, code::kAccessDenied);
      pc.Faults.FailEvery(sim::CallKind::kCreateScratch, code::kAccessDenied);
    }
    if (fault == faults[1]) pc.TextRoom = 100;
    // The log is deleted at the moment the run checks it by name, so it is lost during the run and
    // not before it.
    if (fault == faults[2]) pc.OnCall = [&pc](const std::string& call) {
      if (call == "check korvo001.txt") pc.Unlink("korvo001.txt");
    };
    RunState run(pc);
    RunSequence(run);
    EXPECT_EQ(pc.ExitCode, kExitLogLost) << fault;
    EXPECT_EQ(pc.LinesRead, 1) << fault;
    EXPECT_EQ(sim::StatusTexts(pc.Screen).back(), "press enter|7") << fault;
  }
}

// The detection and benchmark lines of one unit D: with a 1000-byte file.
Lines DetectionLines(bool driver) {
  Lines lines{"loading device labels|7", "searching device driver|7"};
  if (driver) {
    lines.insert(lines.end(), {"version \"2.23\"|15", "recognizing units|7", "loading units informations|7"});
  } else {
    lines.push_back("no driver detected|4");
  }
  lines.insert(lines.end(), {"searching media structure|7", "finish detection|7", "detection done|8",
                             "saving results|7"});
  return lines;
}

// "saving results" also ends DetectionLines, so a run with a unit shows it twice, before and after
// the benchmark part.
const Lines kClosing = {"saving results|7", "finishing log|7", "closing log file|7",
                        "log saved to \"korvo001.txt\"|10", "press enter to exit|7"};

TEST(RunTest, FullRunWithBenchmarks) {
  SimPc pc;
  SimCdrom cd;
  cd.Abstracts[3] = sim::AbstractBytes("ABSTRACT.TXT");
  cd.Install(pc);
  pc.Drive('D').AddFile("DATA.BIN", 1000);
  RunState run(pc);
  RunSequence(run);

  Lines expected = Concat(Opening("1"), DetectionLines(true));
  // The spaces before the bar belong to the expected text and differ from line to line; trimming
  // them would fail the test.
  expected = Concat(expected, {"starting benchmarks|7", "performed raw read benchmark       |15",
                               "performed random read benchmark       |15",
                               "performed random access benchmark          |15",
                               "performed transfer benchmark          |15", "finish benchmarks|7"});
  EXPECT_EQ(sim::StatusTexts(pc.Screen), Concat(expected, kClosing));

  Lines log = pc.LogLines("korvo001.txt");
  // Skips the nine headline lines, so tail[0] is the device count, log[9] in the test without
  // devices.
  Lines tail(log.begin() + 9, log.end());
  ASSERT_EQ(tail.size(), 18u);
  EXPECT_EQ(tail[0], "Found 1 devices");
  EXPECT_EQ(tail[1], "Available labels: D ");
  EXPECT_EQ(tail[2], "Detected device driver v2.23");
  EXPECT_EQ(tail[3], "");
  EXPECT_EQ(tail[4], "Recognized (D:\\) as slave device");
  EXPECT_EQ(tail[5], "Detected (D:\\) as internal unit");
  // The abstract is logged as decimal byte values run together: "ABSTRACT.TXT" gives 65 66 83 84
  // 82 65 67 84 46 84 88 84, and the two 32s after it are spaces.
  EXPECT_EQ(tail[6].rfind("Loaded (D:\\) abstract: 6566838482656784468488843232", 0), 0u);
  EXPECT_EQ(tail[7], "Search medium D:\\");
  EXPECT_EQ(tail[8], "1 documents");
  EXPECT_EQ(tail[9], "Found file suitable for benchmarking: D:\\DATA.BIN, 1000 bytes");
  EXPECT_EQ(tail[10].rfind("Detection taken ", 0), 0u);
  EXPECT_EQ(tail[11], "");
  EXPECT_EQ(tail[12], "Reading, unit D:\\ : 0ms");
  EXPECT_EQ(tail[13], "Random reading, unit D:\\ : 0ms");
  EXPECT_EQ(tail[14], "Random access, unit D:\\ : 0ms");
  EXPECT_EQ(tail[15], "Transfer, unit D:\\ : 0ms");
  EXPECT_EQ(tail[16].rfind("Run taken ", 0), 0u);
  EXPECT_EQ(tail[17], "");
  EXPECT_FALSE(pc.Exists("korvo"));
  EXPECT_EQ(pc.ExitCode, 0);
}

TEST(RunTest, NoDriverAndNoFileSkipsRecognitionAndBenchmarks) {
  SimPc pc;
  SimCdrom cd;
  cd.Signature = 0x1234;
  cd.Install(pc);
  // A file of 0 bytes is counted as a document but never beats the initial best size of 0, so no
  // benchmark file is picked.
  pc.Drive('D').AddFile("EMPTY.TXT", 0);
  RunState run(pc);
  RunSequence(run);

  Lines expected = Concat(Opening("1"), DetectionLines(false));
  expected.push_back("skipping benchmarks|15");
  EXPECT_EQ(sim::StatusTexts(pc.Screen), Concat(expected, kClosing));
  Lines log = pc.LogLines("korvo001.txt");
  EXPECT_NE(std::find(log.begin(), log.end(), "No device driver detected"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Benchmark skipped because no suitable files found"), log.end());
}

}  // namespace
}  // namespace korvo
