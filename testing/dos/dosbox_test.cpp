// KORVO.EXE under DOSBox, whose DOS and CD-ROM extensions were written by others: whole runs
// on genisoimage discs, the log line by line and against the Linux program's log of the same
// disc, the text screen with its colours, and the endings that need no disc.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/dos/dosbox_session.h"
#include "testing/shared/expected_run.h"

namespace korvo::dos {
namespace {

using namespace korvo::testkit;  // NOLINT: the shared expectations
using testing::DosboxSession;
using testing::Rows;
using testing::ScreenRow;

constexpr int kFullRunSeconds = 600;

// KORVO.EXE and the tools its tests run before or beside it, on G:.
struct Session : DosboxSession {
  Session() {
    Program = "KORVO.EXE";
    Programs = {KORVO_DOS_EXE, KORVO_INTERRUPT_CHECK, KORVO_BREAK_TIMER, KORVO_CLOCK_CHECK};
  }
  std::string Log(const std::string& name = "KORVO001.TXT") const { return ReadAll(C() + "/" + name); }
};

// A closed status line: the stamp and a blank in light blue, the message in its colour, then
// the black block that ended it and nothing after it.
void ExpectStatusRow(const ScreenRow& row, const Step& step, const std::string& where) {
  std::smatch m;
  ASSERT_TRUE(std::regex_search(row.Text, m, std::regex("^" + kStamp + " "))) << where << ": \"" << row.Text << "\"";
  size_t stamp = static_cast<size_t>(m.length(0));
  size_t end = stamp + step.Message.size();
  ASSERT_LT(end, row.Text.size()) << where;
  EXPECT_EQ(row.Text.substr(stamp, step.Message.size()), step.Message) << where;
  for (size_t i = 0; i < stamp; ++i) EXPECT_EQ(row.Attributes[i], 0x09) << where << " stamp cell " << i;
  for (size_t i = stamp; i < end; ++i)
    EXPECT_EQ(row.Attributes[i], step.Colour) << where << " message cell " << i;
  EXPECT_EQ(static_cast<uint8_t>(row.Text[end]), 219) << where;
  EXPECT_EQ(row.Attributes[end], 0x00) << where << ": the block of an ended step is black";
  EXPECT_EQ(row.Text.find_first_not_of(' ', end + 1), std::string::npos) << where;
}

// The final drawing of every status line of a run, in order.
std::vector<Step> FinalSteps(const std::vector<StatusLine>& lines) {
  std::vector<Step> steps;
  for (const StatusLine& l : lines) steps.push_back(l.Drawings.back());
  return steps;
}

// The bottom of the screen at the end of a run: the last status lines upwards from "press
// enter", then the two empty rows, on the colours DOSBox starts with (light grey on black).
void ExpectScreenEnd(const std::string& dump, const std::vector<Step>& steps) {
  ASSERT_EQ(dump.size(), 4000u);
  std::vector<ScreenRow> rows = Rows(dump);
  size_t last = rows.size();
  while (last > 0 && rows[last - 1].Text.find_first_not_of(' ') == std::string::npos) --last;
  ASSERT_GT(last, 0u);
  EXPECT_GE(rows.size() - last, 2u) << "two empty rows after the last status line";
  size_t row = last;
  for (size_t i = steps.size(); i > 0 && row > 0; --i, --row) {
    ExpectStatusRow(rows[row - 1], steps[i - 1], "row " + std::to_string(row) + " (" + steps[i - 1].Message + ")");
  }
}

// --- The discs.

// One folder with a 65536-byte file: its random reads are all of 1 byte, which keeps a whole
// run under DOSBox short.
bool MakeSmallDisc(const ScratchDir& scratch, Disc& disc) {
  std::string tree = scratch / "small";
  WriteFile(tree + "/README.TXT", "small disc\n");
  WriteFile(tree + "/FILES/BLOCK.BIN", std::string(65536, 'b'));
  disc.Image = scratch / "small.iso";
  disc.Abstract = Padded("README.TXT");
  disc.Folders = 1;
  disc.Documents = 3;  // the label, README.TXT, BLOCK.BIN
  disc.Largest = "FILES\\BLOCK.BIN";
  disc.LargestSize = 65536;
  return RunQuiet({"genisoimage", "-quiet", "-R", "-V", "SMALLDISC", "-abstract", "README.TXT", "-o", disc.Image,
                   tree}) == 0;
}

// Mixed-case Rock Ridge names that DOS sees as their 8.3 ISO names, a dot file and a dot
// folder, an empty folder, three levels.
bool MakeMixedDisc(const ScratchDir& scratch, Disc& disc) {
  std::string tree = scratch / "mixed";
  WriteFile(tree + "/Info.txt", "mixed disc\n");
  WriteFile(tree + "/.profile", "p\n");
  WriteFile(tree + "/Maps/North/Big.bin", std::string(65536, 'z'));
  WriteFile(tree + "/Maps/South/small.txt", "hi\n");
  WriteFile(tree + "/Tools/run.bat", "t\n");
  WriteFile(tree + "/.cache/tmp.txt", "c\n");
  std::filesystem::create_directories(tree + "/Empty");
  disc.Image = scratch / "mixed.iso";
  return RunQuiet({"genisoimage", "-quiet", "-R", "-V", "MIXED", "-abstract", "Info.txt", "-o", disc.Image,
                   tree}) == 0;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A log with the allowed differences taken out: names' case, timings, the driver version.
std::vector<std::string> Comparable(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    line = Upper(line);
    line = std::regex_replace(line, std::regex(R"(^LOG CREATED .*)"), "LOG CREATED (WHEN)");
    line = std::regex_replace(line, std::regex(R"(TAKEN \d+S, \d+MS)"), "TAKEN (TIME)");
    line = std::regex_replace(line, std::regex(R"( : \d+MS)"), " : (TIME)");
    line = std::regex_replace(line, std::regex(R"(^DETECTED DEVICE DRIVER V.*)"), "DETECTED DEVICE DRIVER (VERSION)");
    lines.push_back(line);
  }
  return lines;
}

// 300 folders side by side in the root, each with a subfolder: more folders wait in the queue
// at once than a node of a whole text each would leave room for in DOS's 64 KiB.
bool MakeWideDisc(const ScratchDir& scratch, Disc& disc) {
  std::string tree = scratch / "wide";
  for (int i = 1; i <= 300; ++i) WriteFile(tree + "/D" + std::to_string(i) + "/SUB/F.TXT", "x\n");
  WriteFile(tree + "/D300/SUB/BIG.BIN", std::string(65536, 'w'));
  disc.Image = scratch / "wide.iso";
  disc.Abstract = std::string(37, ' ');
  disc.Folders = 600;
  disc.Documents = 302;  // the label, 300 F.TXT, BIG.BIN
  disc.Largest = "D300\\SUB\\BIG.BIN";
  disc.LargestSize = 65536;
  return RunQuiet({"genisoimage", "-quiet", "-J", "-r", "-V", "WIDE", "-o", disc.Image, tree}) == 0;
}

// A whole run, benchmarks included, on a disc that make puts in the session's folder.
bool OnDisc(Session& s, bool (*make)(const ScratchDir&, Disc&), Disc& disc) {
  s.Seconds = kFullRunSeconds;
  if (!make(s.scratch, disc)) return false;
  s.Images = {disc.Image};
  return true;
}

// --- The tests.

class DosboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("dosbox")) GTEST_SKIP() << "dosbox is not installed";
    if (!HaveProgram("genisoimage")) GTEST_SKIP() << "genisoimage is not installed";
  }
};

// The interrupt primitive loads and stores all ten fields: what a handler changes comes back
// changed, the carry flag included, and what it leaves comes back as it was.
TEST_F(DosboxTest, InterruptCallStoresEveryRegisterBack) {
  Session s;
  s.Program = "REGCHECK.EXE";
  EXPECT_EQ(s.Run().Exit, 0) << "1 to 9: AX, BX, CX, DX, BP, SI, DI, DS, ES wrong after a changing handler; "
                                "10: carry lost; 21 to 29: changed by a handler that changes nothing";
}

// The timer chip read a million times through the one reader of korvo and the DOS tools (in
// counts), then korvo's clock a million times (in nanoseconds): never back, and no step longer
// than the time between two readings allows. A count paired with the tick before or after its
// own is off by a whole tick (65,536 counts, 55 ms); two readings are microseconds apart, and
// an interrupt between them takes little more.
TEST_F(DosboxTest, ClockNeverGoesBackNorJumps) {
  constexpr uint64_t kLongestCounts = 65536 / 64;
  constexpr uint64_t kLongestNanoseconds = kLongestCounts * 838096 / 1000;
  Session s;
  s.Program = "CLOCKCHK.EXE";
  ASSERT_EQ(s.Run().Exit, 0);
  std::istringstream results(ReadAll(s.C() + "/CLOCKCHK.TXT"));
  std::map<std::string, std::vector<uint64_t>> lines;
  std::string name;
  uint64_t readings, largest, back;
  while (results >> name >> readings >> largest >> back) lines[name] = {readings, largest, back};
  const struct {
    const char* Name;
    uint64_t Longest;
  } cases[] = {{"timer", kLongestCounts}, {"clock", kLongestNanoseconds}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(lines[c.Name].size(), 3u) << "no line in CLOCKCHK.TXT";
    EXPECT_EQ(lines[c.Name][0], 1000000u);
    EXPECT_LE(lines[c.Name][1], c.Longest) << "largest step";
    EXPECT_EQ(lines[c.Name][2], 0u) << "steps back";
  }
}

TEST_F(DosboxTest, SampleDiscLogAndScreen) {
  Session s;
  s.Seconds = kFullRunSeconds;
  Disc disc;
  std::string why;
  ASSERT_TRUE(MakeSample(s.scratch, disc, why)) << why;
  // DOS shows the ISO names, which for the sample are its names in capitals.
  disc.Largest = Upper(disc.Largest);
  s.Images = {disc.Image};
  DosboxSession::Result r = s.Run();
  EXPECT_EQ(r.Exit, 0);
  ExpectLines(s.Log(), "\r\n", ExpectedLog({disc}, "2.23"));
  ExpectScreenEnd(r.Screen, FinalSteps(FullRun(1, "2.23")));
  EXPECT_FALSE(std::filesystem::exists(s.C() + "/KORVO")) << "the scratch file is deleted";
}

TEST_F(DosboxTest, SameLogAsTheLinuxProgram) {
  if (geteuid() != 0 || !HaveProgram("fuseiso")) GTEST_SKIP() << "the Linux run needs root and fuseiso";
  Session s;
  Disc disc;
  ASSERT_TRUE(OnDisc(s, MakeMixedDisc, disc));
  DosboxSession::Result r = s.Run();
  ASSERT_EQ(r.Exit, 0);

  std::string linux_folder = s.scratch / "linux";
  std::filesystem::create_directories(linux_folder);
  std::string command = "cd " + Quote(linux_folder) + " && " + Quote(std::string(KORVO_SOURCE_DIR) + "/scripts/with-discs.sh") +
                        " " + Quote(disc.Image) + " -- " + Quote(KORVO_BINARY) + " </dev/null >/dev/null 2>&1";
  ASSERT_EQ(RunQuiet({"sh", "-c", command}), 0);
  std::string linux_log = ReadAll(linux_folder + "/korvo001.txt");
  std::string dos_log = s.Log();
  ASSERT_FALSE(linux_log.empty());
  ASSERT_FALSE(dos_log.empty());
  EXPECT_EQ(Comparable(dos_log), Comparable(linux_log)) << "DOS:\n" << dos_log << "\nLinux:\n" << linux_log;
  EXPECT_NE(dos_log.find("\nFound file suitable for benchmarking: D:\\MAPS\\NORTH\\BIG.BIN, 65536 bytes\r\n"),
            std::string::npos);
}

// Somebody's file under the scratch name stays as it is; the transfer makes its own under the
// next name, which the host sees while the run goes on, and removes it.
TEST_F(DosboxTest, ScratchFileOfSomebodyElseLeftAlone) {
  Session s;
  Disc disc;
  ASSERT_TRUE(OnDisc(s, MakeSmallDisc, disc));
  WriteFile(s.C() + "/KORVO", "not yours\r\n");
  s.Meanwhile = "until [ -e c/KORVO.1 ]; do sleep 0.01; done; touch g/SEEN";
  DosboxSession::Result r = s.Run();
  EXPECT_EQ(r.Exit, 0);
  EXPECT_EQ(ReadAll(s.C() + "/KORVO"), "not yours\r\n");
  EXPECT_TRUE(std::filesystem::exists(s.G() + "/SEEN")) << "no scratch file of the run's own";
  EXPECT_FALSE(std::filesystem::exists(s.C() + "/KORVO.1"));
  ExpectLines(s.Log(), "\r\n", ExpectedLog({disc}, "2.23"));
}

// --- Faults the DOS program meets as the Linux one does: a scratch file that a reset left,
// a log removed by the host that serves the folder, a file cut under the benchmarks. DOSBox
// holds what a program writes until the file is closed (function 68h does not hand it on), so
// the host sees the run's progress by the scratch file, which the transfer makes first thing.

// The status row whose text holds part, or none.
const ScreenRow* RowWith(const std::vector<ScreenRow>& rows, const std::string& part) {
  for (const ScreenRow& row : rows)
    if (row.Text.find(part) != std::string::npos) return &row;
  return nullptr;
}

struct DosFaultCase {
  const char* name;
  std::function<void(Session&)> prepare;
  int exit;
  std::function<void(const Session&, const DosboxSession::Result&)> check;
};

void PrintTo(const DosFaultCase& c, std::ostream* os) { *os << c.name; }

// The scratch file's first line, as the program writes it.
const std::string kScratchLine = "korvo scratch file, safe to delete\r\n";

std::vector<DosFaultCase> DosFaultCases() {
  return {
      // A reset in the transfer leaves the scratch file: the next run knows it by its first
      // line, takes it back and removes it at the end.
      {"ScratchFileOfAnEndedRun",
       [](Session& s) { WriteFile(s.C() + "/KORVO", kScratchLine + std::string(145, 'm')); }, 0,
       [](const Session& s, const DosboxSession::Result&) {
         EXPECT_FALSE(std::filesystem::exists(s.C() + "/KORVO")) << ReadAll(s.C() + "/KORVO");
         EXPECT_FALSE(std::filesystem::exists(s.C() + "/KORVO.1"));
         EXPECT_NE(s.Log().find("\r\nTransfer, unit D:\\ : "), std::string::npos) << s.Log();
       }},
      // The host removes the log while the benchmarks run: the screen does not call it saved.
      {"LogRemovedByTheHost",
       [](Session& s) { s.Meanwhile = "until [ -e c/KORVO ]; do sleep 0.01; done; rm c/KORVO001.TXT"; },
       1,
       [](const Session& s, const DosboxSession::Result& r) {
         EXPECT_FALSE(std::filesystem::exists(s.C() + "/KORVO001.TXT"));
         std::vector<ScreenRow> rows = Rows(r.Screen);
         const ScreenRow* row = RowWith(rows, "log not saved to \"korvo001.txt\" (no file found)");
         ASSERT_NE(row, nullptr) << "no line that the log was not saved";
         EXPECT_EQ(row->Attributes[row->Text.find("log not")], 0x04);
         EXPECT_EQ(RowWith(rows, "log saved to"), nullptr);
       }},
      // A folder of the host as the CD, its largest file cut to nothing as the transfer starts:
      // the transfer logs no time for reads of a file that is not the one the survey found.
      {"FileCutUnderTheTransfer",
       [](Session& s) {
         s.Images.clear();
         s.Disc = s.scratch / "folder";
         WriteFile(s.Disc + "/BLOCK.BIN", std::string(65536, 'b'));
         s.Meanwhile = "until [ -e c/KORVO ]; do sleep 0.01; done; : > folder/BLOCK.BIN";
       },
       0,
       [](const Session& s, const DosboxSession::Result& r) {
         std::string log = s.Log();
         EXPECT_NE(log.find("\r\nRandom access, unit D:\\ : 0ms\r\nTransfer, unit D:\\ : failed medium changed\r\n"),
                   std::string::npos)
             << log;
         std::vector<ScreenRow> rows = Rows(r.Screen);
         const ScreenRow* row = RowWith(rows, "unit D:\\ (medium changed)");
         ASSERT_NE(row, nullptr) << "no red line for the unit";
         EXPECT_EQ(row->Attributes[row->Text.find("unit D")], 0x04);
       }},
  };
}

class DosboxFaultTest : public DosboxTest, public ::testing::WithParamInterface<DosFaultCase> {};

TEST_P(DosboxFaultTest, EndsHonestly) {
  const DosFaultCase& c = GetParam();
  Session s;
  Disc disc;
  ASSERT_TRUE(OnDisc(s, MakeSmallDisc, disc));
  c.prepare(s);
  DosboxSession::Result r = s.Run();
  EXPECT_EQ(r.Exit, c.exit) << s.Log();
  c.check(s, r);
}

INSTANTIATE_TEST_SUITE_P(Faults, DosboxFaultTest, ::testing::ValuesIn(DosFaultCases()),
                         [](const ::testing::TestParamInfo<DosFaultCase>& info) { return info.param.name; });

// The run goes on to its end, but the screen says that the log was not made, and why, and the
// exit code says so too.
TEST_F(DosboxTest, ReadOnlyCurrentFolderRunsWithoutALogAndSaysSo) {
  if (geteuid() != 0) GTEST_SKIP() << "a read-only bind mount needs root";
  Session s;
  s.ReadOnlyC = true;
  Disc disc;
  ASSERT_TRUE(OnDisc(s, MakeSmallDisc, disc));
  DosboxSession::Result r = s.Run();
  EXPECT_EQ(r.Exit, 1);
  EXPECT_TRUE(std::filesystem::is_empty(s.C()));
  // DOSBox answers a creation on a read-only host folder with "file not found".
  std::vector<Step> steps = FinalSteps(FullRun(1, "2.23"));
  for (Step& step : steps) {
    if (step.Message == "created \"korvo001.txt\"") step = {"not created \"korvo001.txt\" (no file found)", 4};
    if (step.Message == "log saved to \"korvo001.txt\"") step = {"log not saved to \"korvo001.txt\" (no file found)", 4};
  }
  ExpectScreenEnd(r.Screen, steps);
}

TEST_F(DosboxTest, WideDiscWalkedWhole) {
  Session s;
  Disc disc;
  ASSERT_TRUE(OnDisc(s, MakeWideDisc, disc));
  DosboxSession::Result r = s.Run();
  EXPECT_EQ(r.Exit, 0);
  ExpectLines(s.Log(), "\r\n", ExpectedLog({disc}, "2.23"));
}

// 4,000 folders side by side in the root wait in the queue at once, more than DOS's 64 KiB
// leaves room for: the folders that find no memory are counted but not walked, and the
// shortage is the unit's failure "out of memory", in red on the screen and in the log.
TEST_F(DosboxTest, FolderQueueShortOfMemoryIsReported) {
  Session s;
  std::string tree = s.scratch / "crowded";
  for (int i = 0; i < 4000; ++i) std::filesystem::create_directories(tree + "/FOLD" + std::to_string(1000 + i));
  s.Images = {s.scratch / "crowded.iso"};
  ASSERT_EQ(RunQuiet({"genisoimage", "-quiet", "-V", "CROWDED", "-o", s.Images[0], tree}), 0);
  DosboxSession::Result r = s.Run();
  EXPECT_EQ(r.Exit, 0);
  std::string log = s.Log();
  // The volume label is the one document; with no file to time, the benchmarks are skipped.
  EXPECT_NE(log.find("\r\nSearch medium D:\\  : failed out of memory\r\nSearch medium D:\\\r\n4000 folders\r\n"
                     "1 documents\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("failed out of memory"), log.rfind("failed out of memory")) << "reported once";
  bool red = false;
  for (const ScreenRow& row : Rows(r.Screen)) {
    size_t at = row.Text.find("unit D:\\ (out of memory)");
    red = red || (at != std::string::npos && row.Attributes[at] == 0x04);
  }
  EXPECT_TRUE(red) << "no red status line \"unit D:\\ (out of memory)\"";
}

// No disc: the no-device ending; output redirected to a file gives plain CR LF lines; the wait
// for Enter returns at the end of its input.
TEST_F(DosboxTest, NoDiscRedirectedAtEndOfInput) {
  Session s;
  s.Input = "";
  s.Redirect = true;
  DosboxSession::Result r = s.Run();
  EXPECT_EQ(r.Exit, 0);
  std::vector<std::string> log = ExpectedLog({}, "2.23");
  log.resize(10);  // the header and "Found 0 devices"
  log.push_back("Run taken " + kElapsed);
  ExpectLines(s.Log(), "\r\n", log);

  std::vector<std::string> screen;
  for (const std::string& b : Banner()) screen.push_back(Exact(b));
  for (const StatusLine& line : NoDeviceRun()) screen.push_back(kStamp + " " + Exact(line.Drawings.back().Message));
  screen.push_back("");
  screen.push_back("");
  ExpectLines(r.Output, "\r\n", screen);
}

// Ctrl-C shows "^C" on a row of its own and ends the program with exit code 255: typed
// before the start, at once; typed behind another key, at the wait for Enter, with the log
// already written and closed.
TEST_F(DosboxTest, CtrlCEndsWithExitCode255) {
  for (bool at_the_end : {false, true}) {
    SCOPED_TRACE(at_the_end ? "at the wait" : "at the start");
    Session s;
    s.Keys = at_the_end ? "x^" : "^";
    s.Keyboard = true;
    DosboxSession::Result r = s.Run();
    EXPECT_EQ(r.Exit, 255);
    std::vector<ScreenRow> rows = Rows(r.Screen);
    size_t caret = rows.size();
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].Text.rfind("^C ", 0) == 0 && rows[i].Text.find_first_not_of(' ', 2) == std::string::npos) caret = i;
    }
    ASSERT_LT(caret, rows.size()) << "no row holds just ^C";
    if (at_the_end) {
      EXPECT_NE(rows[caret - 3].Text.find("press enter"), std::string::npos);
      EXPECT_NE(s.Log().find("\r\nRun taken "), std::string::npos);
    } else {
      EXPECT_FALSE(std::filesystem::exists(s.C() + "/KORVO001.TXT"));
    }
  }
}

// A break in the middle of the benchmarks, by Ctrl-Break (the BIOS's INT 1Bh) or by a Ctrl-C
// key: "^C" on a row of its own, exit code 255, the log closed with what was written so far,
// no scratch file left, and the machine fit to run the next program.
TEST_F(DosboxTest, BreakDuringTheBenchmarks) {
  for (const char* mode : {"b", "c"}) {
    SCOPED_TRACE(mode);
    Session s;
    Disc disc;
    ASSERT_TRUE(OnDisc(s, MakeSmallDisc, disc));
    s.Before = std::string("BRKTIMER.EXE ") + mode + " 55";  // 3 s in: the random access
    DosboxSession::Result r = s.Run();
    EXPECT_EQ(r.Exit, 255);
    std::string log = s.Log();
    EXPECT_NE(log.find("\r\nDetection taken "), std::string::npos) << log;
    EXPECT_EQ(log.find("Run taken "), std::string::npos) << "the break came after the end:\n" << log;
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    EXPECT_FALSE(std::filesystem::exists(s.C() + "/KORVO"));
    std::vector<ScreenRow> rows = Rows(r.Screen);
    ASSERT_EQ(rows.size(), 25u) << "the screen dump after the run failed";
    bool caret = false;
    for (const ScreenRow& row : rows) caret = caret || row.Text.find("^C") != std::string::npos;
    EXPECT_TRUE(caret);
  }
}

// From the keyboard the wait ends at Enter; other keys before it are passed over.
TEST_F(DosboxTest, KeyboardWaitEndsAtEnter) {
  Session s;
  s.Keys = "ab~";
  s.Keyboard = true;
  DosboxSession::Result r = s.Run();
  EXPECT_EQ(r.Exit, 0);
  EXPECT_NE(s.Log().find("\r\nRun taken "), std::string::npos);
}

// korvo001.txt to korvo999.txt there: korvo1000.txt and the numbers after it would be cut
// to KORVO100.TXT, so the run goes on without a log, says so, and every old one stays as it was.
TEST_F(DosboxTest, EveryNumberTakenOverwritesNothing) {
  Session s;
  for (int i = 1; i <= 999; ++i) {
    char name[16];
    snprintf(name, sizeof name, "KORVO%03d.TXT", i);
    WriteFile(s.C() + "/" + name, std::string("old ") + name);
  }
  DosboxSession::Result r = s.Run();
  EXPECT_EQ(r.Exit, 1);
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(s.C())) {
    ++files;
    std::string name = entry.path().filename().string();
    EXPECT_EQ(ReadAll(entry.path().string()), "old " + name);
  }
  EXPECT_EQ(files, 999u);
  std::vector<ScreenRow> rows = Rows(r.Screen);
  bool named = false;
  for (const ScreenRow& row : rows) named = named || row.Text.find("log could be called \"korvo1000.txt\"") != std::string::npos;
  EXPECT_TRUE(named);
  bool failed = false;
  for (const ScreenRow& row : rows) failed = failed || row.Text.find("log not saved to \"korvo1015.txt\" (file exists)") != std::string::npos;
  EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace korvo::dos
