#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bench/access_benchmarks.h"
#include "bench/harness.h"
#include "bench/read_benchmarks.h"
#include "console/console.h"
#include "platform/sim/sim_pc.h"
#include "platform/sim/status_lines.h"

namespace korvo {
namespace {

using sim::CallKind;
using sim::SimPc;
using Lines = std::vector<std::string>;

TEST(UpdateAverageTest, HalvesGoToEven) {
  struct Case {
    std::vector<uint16_t> samples, averages;
  } cases[] = {
      {{4, 0, 7}, {4, 2, 4}},  // 4.5 goes to 4
      {{3, 0}, {3, 2}},        // 1.5 goes to 2
      {{1, 0, 9}, {1, 0, 9}},  // 0.5 goes to 0, and the next sample replaces a 0 average
      {{5, 6}, {5, 6}},        // 5.5 goes to 6
      {{999, 999}, {999, 999}},
  };
  for (const Case& c : cases) {
    uint16_t average = 0;
    std::vector<uint16_t> got;
    for (uint16_t s : c.samples) got.push_back(average = UpdateAverage(average, s));
    EXPECT_EQ(got, c.averages);
  }
}

TEST(ProgressPercentTest, PercentagesOfEachBenchmark) {
  struct Case {
    uint32_t total, every;
    std::vector<int> shown;
  } cases[] = {
      {196000, 10000, {5, 10, 15, 20, 26, 31, 36, 41, 46, 51, 56, 61, 66, 71, 77, 82, 87, 92, 97}},
      {133000, 10000, {8, 15, 23, 30, 38, 45, 53, 60, 68, 75, 83, 90, 98}},
      {6000, 200, {3,  7,  10, 13, 17, 20, 23, 27, 30, 33, 37, 40, 43, 47, 50,
                   53, 57, 60, 63, 67, 70, 73, 77, 80, 83, 87, 90, 93, 97, 100}},
  };
  for (const Case& c : cases) {
    std::vector<int> got;
    for (uint32_t n = c.every; n <= c.total; n += c.every) got.push_back(ProgressPercent(n, c.total));
    EXPECT_EQ(got, c.shown) << c.total;
  }
  for (uint32_t k = 1; k <= 99; ++k) EXPECT_EQ(ProgressPercent(k * 10000, 999000), k);
  EXPECT_EQ(ProgressPercent(1, 2), 50);
  EXPECT_EQ(ProgressPercent(1, 200), 0);  // 0.5 goes to 0
  EXPECT_EQ(ProgressPercent(3, 200), 2);  // 1.5 goes to 2
}

TEST(DrawnPositionTest, SizeTimesHundredthsRoundedHalfToEven) {
  struct Case {
    int64_t size;
    uint16_t r;
    int64_t position;
  } cases[] = {
      {1000, 0, 0},  {1000, 99, 990},  // r = 0 and r = 99
      {1, 99, 1},    {49, 99, 49},     // random access: p = S below 50 bytes
      {24, 98, 24},                    // transfer: p = S below 25 bytes
      {25, 98, 24},                    // 24.5 goes to 24
      {50, 1, 0},    {150, 1, 2},      // 0.5 to 0, 1.5 to 2
      {0, 50, 0},    {4294967296ll, 50, 2147483648ll},
  };
  for (const Case& c : cases) EXPECT_EQ(DrawnPosition(c.size, c.r), c.position) << c.size << " " << c.r;
}

TEST(SampleHundredthsTest, SpansRoundedHalfToEven) {
  struct Case {
    Stamp before, after;
    uint16_t hundredths;
  } cases[] = {
      {{5, 0}, {5, 0}, 0},
      {{5, 0}, {5, 5000000}, 0},               // half a hundredth goes to 0
      {{5, 0}, {5, 15000000}, 2},              // 1.5 goes to 2
      {{5, 0}, {5, 15000001}, 2},
      {{5, 999999000}, {6, 1000}, 0},          // across a second
      {{5, 990000000}, {7, 0}, 101},
      {{5, 0}, {15, 0}, 1000},                 // dropped by the harness
      {{5, 0}, {4000, 0}, 65535},
      {{6, 0}, {5, 0}, 0},                     // never negative
  };
  for (const Case& c : cases) EXPECT_EQ(SampleHundredths(c.before, c.after), c.hundredths);
}

// The benchmark phase on units D: onwards with the given files.
struct Bench {
  explicit Bench(std::vector<int64_t> sizes) {
    run.FirstUnit = 3;
    run.UnitCount = static_cast<uint8_t>(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
      uint8_t drive = static_cast<uint8_t>(3 + i);
      uint8_t letter = static_cast<uint8_t>('D' + i);
      if (sizes[i] <= 0) continue;
      pc.Drive(letter).AddFile("FILE.BIN", sizes[i]);
      run.BestSize[drive] = sizes[i];
      run.BestPath[drive] = Text().AppendChar(letter).Append(":\\FILE.BIN");
    }
    pc.CreateText("log", run.LogFile.File);
  }
  Lines Log() { return pc.LogLines("log"); }
  SimPc pc;
  RunState run{pc};
};

TEST(RunBenchmarksTest, SkipsWhenNoUnitHasAFile) {
  Bench b({0, 0});
  ShowStep(b.run, "saving results", colour::kLightGrey);
  int reads = b.pc.TimeReads;
  RunBenchmarks(b.run);
  EndStep(b.run);
  EXPECT_EQ(b.Log(), Lines{"Benchmark skipped because no suitable files found"});
  EXPECT_EQ(sim::StatusTexts(b.pc.Screen), (Lines{"saving results|7", "skipping benchmarks|15"}));
  EXPECT_EQ(b.pc.TimeReads, reads + 1);  // the status line's stamp only: no reseeding
}

TEST(RunBenchmarksTest, ThreeUnitsMiddleWithoutFile) {
  Bench b({1000, 0, 3000});
  ShowStep(b.run, "saving results", colour::kLightGrey);
  RunBenchmarks(b.run);
  EndStep(b.run);
  EXPECT_EQ(b.Log(), (Lines{"Reading, unit D:\\ : 0ms", "Reading, unit F:\\ : 0ms",
                            "Random reading, unit D:\\ : 0ms", "Random reading, unit F:\\ : 0ms",
                            "Random access, unit D:\\ : 0ms", "Random access, unit F:\\ : 0ms",
                            "Transfer, unit D:\\ : 0ms", "Transfer, unit F:\\ : 0ms"}));
  EXPECT_EQ(sim::StatusTexts(b.pc.Screen),
            (Lines{"saving results|7", "starting benchmarks|7", "performed raw read benchmark       |15",
                   "performed random read benchmark       |15", "performed random access benchmark          |15",
                   "performed transfer benchmark          |15", "finish benchmarks|7"}));
  EXPECT_EQ(b.run.CurUnit, 6);
  EXPECT_EQ(b.pc.BlocksOut, 0);
  EXPECT_FALSE(b.pc.Exists("korvo"));
}

TEST(RunBenchmarksTest, ReseedsAtEveryUnitOnlyForAccessAndTransfer) {
  // Reads of the clock: the opening stamp, the progress stamps, the closing stamp, and one per
  // reseeding, which for random access and transfer happens at every unit, the skipped one too.
  struct Case {
    void (*benchmark)(RunState&);
    int progress_per_unit;
    int reseeds;
  } cases[] = {{RawReadBenchmark, 19, 0}, {RandomReadBenchmark, 13, 0},
               {RandomAccessBenchmark, 99, 3}, {TransferBenchmark, 30, 3}};
  for (const Case& c : cases) {
    Bench b({1000, 0, 1000});
    int before = b.pc.TimeReads;
    c.benchmark(b.run);
    EXPECT_EQ(b.pc.TimeReads - before, 1 + 2 * c.progress_per_unit + 1 + c.reseeds);
  }
}

TEST(RunBenchmarksTest, ClosingTextCoversTheProgress) {
  Bench b({1000, 1000});
  RawReadBenchmark(b.run);
  auto history = b.pc.Screen.History();
  const auto& row = history[history.size() - 2];
  EXPECT_EQ(sim::ScreenModel::RowText(row), "9:05:07.03 performed raw read benchmark       #");
  EXPECT_EQ(row[11].Colour, colour::kWhite);
  EXPECT_EQ(row[46].Colour, colour::kBlack);
}

// The unit start's look at the first byte, then one move and one read each iteration.
TEST(RawReadTest, OneByteFromTheStartEveryIteration) {
  Bench b({5000});
  b.pc.RecordCalls = true;
  RawReadBenchmark(b.run);
  Lines want = {"open D:\\FILE.BIN", "size", "seek 0", "read 1"};
  for (int i = 0; i < 196000; ++i) {
    want.push_back("seek 0");
    want.push_back("read 1");
  }
  want.push_back("close D:\\FILE.BIN");
  Lines got;
  for (const std::string& call : b.pc.Calls)
    if (call.rfind("write log ", 0) != 0) got.push_back(call);  // the result line
  ASSERT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want) << "each iteration moves to byte 0 and reads 1 byte";
}

TEST(RandomReadTest, LengthsFollowTheLow16BitsOfTheSize) {
  struct Case {
    int64_t size;
    uint16_t largest_at_least, largest_at_most;
  } cases[] = {{1, 1, 1}, {3, 3, 3}, {65535, 65000, 65535}, {65536, 1, 1}, {131072, 1, 1}, {70000, 4400, 4464}};
  for (const Case& c : cases) {
    Bench b({c.size});
    RandomReadBenchmark(b.run);
    EXPECT_GE(b.pc.LargestObtained, c.largest_at_least) << c.size;
    EXPECT_LE(b.pc.LargestObtained, c.largest_at_most) << c.size;
    EXPECT_EQ(b.pc.BlocksObtained, 133000) << c.size;
    EXPECT_EQ(b.pc.BlocksOut, 0) << c.size;
    EXPECT_EQ(b.pc.Faults.Calls(CallKind::kSeek), 1u + 133000) << c.size;
  }
}

// A failed operation ends the unit at once; the log says "failed" with the survey's text, never
// a time, and the next unit goes on.
TEST(BenchmarkFailureTest, FailedOperationEndsTheUnitNotTheRun) {
  struct Case {
    const char* what;
    void (*benchmark)(RunState&);
    int vanish_after_reads;  // on D; 0: D's file is gone before the benchmark
    const char* d_line;
    int max_opens;
  } cases[] = {
      {"file gone, raw read", RawReadBenchmark, 0, "Reading, unit D:\\ : failed no file found", 2},
      {"file gone, transfer", TransferBenchmark, 0, "Transfer, unit D:\\ : failed no file found", 2},
      {"medium gone, raw read", RawReadBenchmark, 5000, "Reading, unit D:\\ : failed unit not ready", 2},
      {"medium gone, random read", RandomReadBenchmark, 70000, "Random reading, unit D:\\ : failed unit not ready", 2},
      {"medium gone, transfer", TransferBenchmark, 300, "Transfer, unit D:\\ : failed unit not ready", 302},
  };
  for (const Case& c : cases) {
    Bench b({5000, 3000});
    if (c.vanish_after_reads == 0) b.pc.Drive('D').Remove("FILE.BIN");
    if (c.vanish_after_reads > 0)
      b.pc.Faults.Add(
          {CallKind::kReadRecords, static_cast<uint32_t>(c.vanish_after_reads), sim::kMediumGone, false, 'D'});
    c.benchmark(b.run);
    Lines log = b.Log();
    ASSERT_EQ(log.size(), 2u) << c.what;
    EXPECT_EQ(log[0], c.d_line) << c.what;
    EXPECT_EQ(log[1].substr(log[1].size() - 6), " : 0ms") << c.what << ": E goes on";
    EXPECT_LE(b.pc.Faults.Calls(CallKind::kReadRecords, 'D'), static_cast<uint32_t>(c.vanish_after_reads))
        << c.what << ": no read after the failure";
    EXPECT_LE(b.pc.Faults.Calls(CallKind::kOpenRecords), static_cast<uint32_t>(c.max_opens + 6000)) << c.what;
    EXPECT_EQ(b.pc.BlocksOut, 0) << c.what;
    EXPECT_FALSE(b.pc.Exists("korvo")) << c.what;
  }
}

// Reads served from a cache still succeed after the disc has gone: the drive's status, asked at
// the unit start and at each progress point, ends the unit.
TEST(BenchmarkFailureTest, MediumGoneWhileOperationsSucceedEndsAtTheNextProgressPoint) {
  Bench b({5000, 3000});
  // The unit start's, the first progress point's, then gone.
  b.pc.Faults.Add({CallKind::kMediumStatus, 3, code::kDriveNotReady, true, 'D'});
  RawReadBenchmark(b.run);
  EXPECT_EQ(b.Log(), (Lines{"Reading, unit D:\\ : failed unit not ready", "Reading, unit E:\\ : 0ms"}));
  // Each unit start moves to the first byte.
  EXPECT_EQ(b.pc.Faults.Calls(CallKind::kSeek), 1u + 20000 + 1 + 196000);
  RandomAccessBenchmark(b.run);  // gone from the start: not one iteration on D
  EXPECT_EQ(b.Log().back(), "Random access, unit E:\\ : 0ms");
  EXPECT_EQ(b.Log()[2], "Random access, unit D:\\ : failed unit not ready");
  EXPECT_EQ(b.pc.Faults.Calls(CallKind::kSeek), 1u + 20000 + 1 + 196000 + 1 + 1 + 999000);
}

TEST(BenchmarkFailureTest, FailureShowsARedLineAndTheBenchmarkLineAgain) {
  Bench b({5000, 3000});
  b.pc.Faults.Add({CallKind::kReadRecords, 10, sim::kMediumGone, false, 'D'});
  RawReadBenchmark(b.run);
  EXPECT_EQ(sim::StatusTexts(b.pc.Screen),
            (Lines{"performing raw read benchmark|7", "unit D:\\ (unit not ready)|4", "performed raw read benchmark       |15"}));
}

// A Ctrl-C must not wait for the next progress line, however long an iteration takes.
TEST(BenchmarkBreakTest, BreakIsLookedAtEveryIteration) {
  struct Case {
    void (*benchmark)(RunState&);
    int iterations;
  } cases[] = {{RawReadBenchmark, 196000}, {RandomReadBenchmark, 133000},
               {RandomAccessBenchmark, 999000}, {TransferBenchmark, 6000}};
  for (const Case& c : cases) {
    Bench b({1000});
    c.benchmark(b.run);
    EXPECT_GE(b.pc.BreakChecks, c.iterations);
  }
}

TEST(BenchmarkSamplesTest, AverageOfSamplesAndDroppedOnes) {
  Bench b({10});
  // Each iteration reads the clock twice: 70 ms pass inside it, except one of 12 s.
  for (int i = 0; i < 196000; ++i) {
    b.pc.MonotonicSteps.push_back(0);
    b.pc.MonotonicSteps.push_back(i == 4 ? 12000000000ull : 70000000ull);
  }
  RawReadBenchmark(b.run);
  EXPECT_EQ(b.Log(), Lines{"Reading, unit D:\\ : 7ms"});
}

TEST(TransferTest, ScratchFileBoundAndLifecycleForTwoUnits) {
  Bench b({100, 20});
  b.pc.Drive('D').Child("FILE.BIN")->Bytes.assign(100, 'x');
  b.pc.Drive('E').Child("FILE.BIN")->Bytes.assign(20, 'y');
  b.pc.RecordCalls = true;
  TransferBenchmark(b.run);
  int creates = 0, removes = 0, since_create = 0, most = 0, bench_opens = 0;
  for (const std::string& call : b.pc.Calls) {
    if (call == "create scratch") {
      ++creates;
      since_create = 0;
    } else if (call == "write scratch 1") {
      most = std::max(most, ++since_create);
    } else if (call == "remove scratch") {
      ++removes;
    } else if (call.rfind("open ", 0) == 0) {
      ++bench_opens;
    }
  }
  EXPECT_EQ(creates, 2 * 31);  // each unit start and every 200 iterations
  EXPECT_EQ(removes, 2 * 31);  // the one renewed, and the last at each unit end
  EXPECT_EQ(most, 200);
  EXPECT_EQ(bench_opens, 12000);  // opened and closed in every iteration
  EXPECT_EQ(b.pc.ScratchesLeft(), 0u);
  EXPECT_EQ(b.pc.ScratchBytes.size(), 12000u);
  // Below 25 bytes a drawn position can be the file's end, where a read gets nothing: the
  // byte read before is written again, and that is no failure.
  EXPECT_EQ(b.Log(), (Lines{"Transfer, unit D:\\ : 0ms", "Transfer, unit E:\\ : 0ms"}));
  EXPECT_EQ(b.run.TransferBuffer, 'y');  // what the last read brought, or kept
}

// The scratch file cannot be made (a folder that cannot be written): the benchmark still
// times every iteration, reads the medium each time and writes into no file.
TEST(TransferTest, ScratchFileThatCannotBeMadeDoesNotStopTheRun) {
  Bench b({100});
  b.pc.Faults.FailEvery(CallKind::kCreateScratch, code::kAccessDenied);
  b.pc.RecordCalls = true;
  TransferBenchmark(b.run);
  EXPECT_EQ(b.Log(), Lines{"Transfer, unit D:\\ : 0ms"});
  int creates = 0, opens = 0, writes = 0;
  for (const std::string& call : b.pc.Calls) {
    creates += call == "create scratch";
    opens += call == "open D:\\FILE.BIN";
    writes += call.rfind("write scratch", 0) == 0;
  }
  EXPECT_EQ(creates, 31) << "asked again at every renewal";
  EXPECT_EQ(opens, 6000) << "every iteration still reads the medium";
  EXPECT_EQ(writes, 0);
  // Still attempted, at each renewal and at the unit end.
  EXPECT_EQ(b.pc.Faults.Calls(CallKind::kRemoveScratch), 31u);
  EXPECT_EQ(b.pc.ScratchesLeft(), 0u);
}

// The medium under the file is not the one the survey saw: the file has another size now, or
// reads get nothing where its size says there are bytes (an image cut under a mount that still
// tells the old size). Nothing timed on it is a measurement: the unit ends at once with the
// benchmarks' failure text, the next goes on.
TEST(BenchmarkFailureTest, MediumChangedUnderTheFileEndsTheUnit) {
  struct Case {
    const char* what;
    void (*benchmark)(RunState&);
    std::function<void(SimPc&)> change;
    const char* d_line;
  };
  auto shrunk = [](SimPc& pc) { pc.Drive('D').Child("FILE.BIN")->Size = 1000; };
  auto cut = [](SimPc& pc) { pc.Drive('D').Child("FILE.BIN")->Readable = 0; };
  // Half-way through: at the 100th size query of the unit, or its 100th read.
  auto shrinks_later = [](SimPc& pc) {
    pc.OnCall = [&pc, n = 0](const std::string& call) mutable {
      if (call == "size" && ++n == 100) pc.Drive('D').Child("FILE.BIN")->Size = 1000;
    };
  };
  auto cut_later = [](SimPc& pc) {
    pc.OnCall = [&pc, n = 0](const std::string& call) mutable {
      if (call.rfind("read ", 0) == 0 && ++n == 100) pc.Drive('D').Child("FILE.BIN")->Readable = 0;
    };
  };
  // Emptied between an iteration's look at the size and its read: the read gets nothing, and
  // the size says why.
  auto emptied_under_a_read = [](SimPc& pc) {
    pc.OnCall = [&pc, n = 0](const std::string& call) mutable {
      if (call.rfind("read ", 0) == 0 && ++n == 100) {
        pc.Drive('D').Child("FILE.BIN")->Size = 0;
        pc.Drive('D').Child("FILE.BIN")->Readable = 0;
      }
    };
  };
  const Case cases[] = {
      {"shrunk, raw read", RawReadBenchmark, shrunk, "Reading, unit D:\\ : failed medium changed"},
      {"shrunk, random read", RandomReadBenchmark, shrunk, "Random reading, unit D:\\ : failed medium changed"},
      {"shrunk, random access", RandomAccessBenchmark, shrunk, "Random access, unit D:\\ : failed medium changed"},
      {"shrunk, transfer", TransferBenchmark, shrunk, "Transfer, unit D:\\ : failed medium changed"},
      {"cut, raw read", RawReadBenchmark, cut, "Reading, unit D:\\ : failed read error"},
      {"cut, random read", RandomReadBenchmark, cut, "Random reading, unit D:\\ : failed read error"},
      {"cut, random access", RandomAccessBenchmark, cut, "Random access, unit D:\\ : failed read error"},
      {"cut, transfer", TransferBenchmark, cut, "Transfer, unit D:\\ : failed read error"},
      {"shrinks in the random access", RandomAccessBenchmark, shrinks_later,
       "Random access, unit D:\\ : failed medium changed"},
      {"shrinks in the transfer", TransferBenchmark, shrinks_later, "Transfer, unit D:\\ : failed medium changed"},
      {"cut in the raw read", RawReadBenchmark, cut_later, "Reading, unit D:\\ : failed read error"},
      {"cut in the random read", RandomReadBenchmark, cut_later, "Random reading, unit D:\\ : failed read error"},
      {"cut in the transfer", TransferBenchmark, cut_later, "Transfer, unit D:\\ : failed read error"},
      {"emptied under a raw read", RawReadBenchmark, emptied_under_a_read, "Reading, unit D:\\ : failed medium changed"},
      {"emptied under a transfer's read", TransferBenchmark, emptied_under_a_read,
       "Transfer, unit D:\\ : failed medium changed"},
  };
  for (const Case& c : cases) {
    Bench b({5000, 3000});
    c.change(b.pc);
    b.pc.RecordCalls = true;
    c.benchmark(b.run);
    Lines log = b.Log();
    ASSERT_EQ(log.size(), 2u) << c.what;
    EXPECT_EQ(log[0], c.d_line) << c.what;
    EXPECT_EQ(log[1].substr(log[1].size() - 6), " : 0ms") << c.what << ": E goes on";
    size_t on_d = std::count_if(b.pc.Calls.begin(), b.pc.Calls.end(),
                                [](const std::string& call) { return call.rfind("close D:", 0) == 0; });
    EXPECT_LE(on_d, 200u) << c.what << ": the unit went on after the change";
    std::string text = std::string(c.d_line).substr(std::string(c.d_line).find("failed ") + 7);
    Lines status = sim::StatusTexts(b.pc.Screen);
    EXPECT_NE(std::find(status.begin(), status.end(), "unit D:\\ (" + text + ")|4"), status.end()) << c.what;
    EXPECT_EQ(b.pc.ScratchesLeft(), 0u) << c.what;
  }
}

}  // namespace
}  // namespace korvo
