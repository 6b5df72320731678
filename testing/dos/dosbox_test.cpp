// KORVO.EXE under DOSBox, whose DOS and CD-ROM extensions were written by others: whole runs
// on genisoimage discs, the log line by line and against the Linux program's log of the same
// disc, the text screen with its colours, and the endings that need no disc.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/linux/expected_run.h"
#include "testing/linux/staged_machine.h"

namespace korvo::dos {
namespace {

using namespace korvo::linux_pc::testing;  // NOLINT: the shared expectations

constexpr int kFullRunSeconds = 600;
constexpr int kShortRunSeconds = 60;
// A fixed rate, not "max": the max governor leaves DOSBox idle most of a run. Emulated time
// then follows the instructions run (and DOSBox's fixed delay per port access), not the host's
// load, so a break timed in ticks lands at the same point of a run on any machine.
constexpr const char* kCycles = "fixed 1000000";

bool HaveDosbox() { return HaveProgram("dosbox"); }

std::string Quote(const std::string& s) { return "'" + std::regex_replace(s, std::regex("'"), "'\\''") + "'"; }

// One DOSBox session: C: is a folder the test stages (the current folder of the run), D: the
// disc image if any, E: a folder with the programs, the input and the results.
struct Session {
  ScratchDir scratch;
  std::string Image;
  std::string Input = "\r\n";
  bool Keyboard = false;   // standard input stays the keyboard
  bool Redirect = false;   // standard output to E:\OUT.TXT
  bool ReadOnlyC = false;  // C: on a read-only bind mount
  std::string Keys;        // typed before the run starts; "^" is Ctrl-C, "~" Enter
  std::string Program = "KORVO.EXE";
  std::string Before;      // a program of E: and its arguments, run first
  int Seconds = kShortRunSeconds;

  std::string C() const { return scratch / "c"; }
  std::string E() const { return scratch / "e"; }

  struct Result {
    int Exit = -1;  // -1: no exit code recorded
    std::string Screen;
    std::string Output;
    std::string Dosbox;  // DOSBox's own messages, for a failure's report
  };

  std::string Config() const {
    std::ostringstream conf;
    conf << "[sdl]\noutput=surface\n[dosbox]\nmemsize=16\n[cpu]\ncore=dynamic\ncycles=" << kCycles
         << "\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n[autoexec]\n@echo off\n"
         << "mount c \"" << C() << "\"\nmount e \"" << E() << "\"\n";
    if (!Image.empty()) conf << "imgmount d \"" << Image << "\" -t iso\n";
    conf << "E:\\RUN.BAT\n";
    return conf.str();
  }

  // The run, then its exit code through a ladder to a file (DOSBox's own exit status is
  // always 0), then the screen. Too long for the autoexec section, so a batch file of its own.
  std::string Batch() const {
    std::ostringstream bat;
    bat << "@echo off\r\nc:\r\n";
    if (!Keys.empty()) bat << "E:\\KEYSTUFF.EXE " << Keys << "\r\n";
    if (!Before.empty()) bat << "E:\\" << Before << "\r\n";
    bat << "E:\\" << Program << (Keyboard ? "" : " < E:\\INPUT.TXT") << (Redirect ? " > E:\\OUT.TXT" : "") << "\r\n";
    for (int n = 255; n >= 0; --n) bat << "if errorlevel " << n << " goto code" << n << "\r\n";
    for (int n = 255; n >= 0; --n) bat << ":code" << n << "\r\necho " << n << "> E:\\RC.TXT\r\ngoto dump\r\n";
    bat << ":dump\r\ne:\r\nSCRDUMP.EXE\r\nexit\r\n";
    return bat.str();
  }

  Result Run() const {
    Result result;
    std::filesystem::create_directories(C());
    std::filesystem::create_directories(E());
    std::filesystem::copy_file(KORVO_DOS_EXE, E() + "/KORVO.EXE");
    std::filesystem::copy_file(KORVO_SCREEN_DUMP, E() + "/SCRDUMP.EXE");
    std::filesystem::copy_file(KORVO_KEY_STUFFER, E() + "/KEYSTUFF.EXE");
    std::filesystem::copy_file(KORVO_INTERRUPT_CHECK, E() + "/REGCHECK.EXE");
    std::filesystem::copy_file(KORVO_BREAK_TIMER, E() + "/BRKTIMER.EXE");
    std::filesystem::copy_file(KORVO_CLOCK_CHECK, E() + "/CLOCKCHK.EXE");
    WriteFile(E() + "/INPUT.TXT", Input);
    WriteFile(scratch / "dosbox.conf", Config());
    WriteFile(E() + "/RUN.BAT", Batch());
    std::string dosbox = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME=" + Quote(scratch.Path()) +
                         " timeout -k 5 " + std::to_string(Seconds) + " dosbox -conf " +
                         Quote(scratch / "dosbox.conf") + " >" + Quote(scratch / "dosbox.log") + " 2>&1";
    if (ReadOnlyC) {
      dosbox = "unshare --mount --propagation private sh -c " +
               Quote("mount --bind " + Quote(C()) + " " + Quote(C()) + " && mount -o remount,bind,ro " +
                     Quote(C()) + " && " + dosbox);
    }
    int status = RunQuiet({"sh", "-c", dosbox});
    result.Dosbox = ReadAll(scratch / "dosbox.log");
    if (status != 0) {
      ADD_FAILURE() << "DOSBox ended with " << status << ":\n" << dosbox << "\n" << result.Dosbox;
      return result;
    }
    std::string rc = ReadAll(E() + "/RC.TXT");
    if (!rc.empty() && std::isdigit(static_cast<unsigned char>(rc[0]))) result.Exit = std::stoi(rc);
    if (result.Exit < 0) ADD_FAILURE() << "no exit code; DOSBox said:\n" << result.Dosbox;
    result.Screen = ReadAll(E() + "/SCREEN.BIN");
    result.Output = ReadAll(E() + "/OUT.TXT");
    return result;
  }

  std::string Log(const std::string& name = "KORVO001.TXT") const { return ReadAll(C() + "/" + name); }
};

// --- The text screen: 25 rows of 80 cells, a character and an attribute each.

struct ScreenRow {
  std::string Text;
  std::vector<uint8_t> Attributes;
};

std::vector<ScreenRow> Rows(const std::string& dump) {
  std::vector<ScreenRow> rows;
  for (size_t r = 0; r + 1 <= dump.size() / 160; ++r) {
    ScreenRow row;
    for (size_t c = 0; c < 80; ++c) {
      row.Text += dump[r * 160 + c * 2];
      row.Attributes.push_back(static_cast<uint8_t>(dump[r * 160 + c * 2 + 1]));
    }
    rows.push_back(row);
  }
  return rows;
}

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
  s.Image = disc.Image;
  return true;
}

// --- The tests.

class DosboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDosbox()) GTEST_SKIP() << "dosbox is not installed";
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
  s.Image = disc.Image;
  Session::Result r = s.Run();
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
  Session::Result r = s.Run();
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

TEST_F(DosboxTest, ScratchFileOfSomebodyElseLeftAlone) {
  Session s;
  Disc disc;
  ASSERT_TRUE(OnDisc(s, MakeSmallDisc, disc));
  WriteFile(s.C() + "/KORVO", "not yours\r\n");
  Session::Result r = s.Run();
  EXPECT_EQ(r.Exit, 0);
  EXPECT_EQ(ReadAll(s.C() + "/KORVO"), "not yours\r\n");
  ExpectLines(s.Log(), "\r\n", ExpectedLog({disc}, "2.23"));
}

// The run goes on to its end, but the screen says that the log was not made, and why, and the
// exit code says so too.
TEST_F(DosboxTest, ReadOnlyCurrentFolderRunsWithoutALogAndSaysSo) {
  if (geteuid() != 0) GTEST_SKIP() << "a read-only bind mount needs root";
  Session s;
  s.ReadOnlyC = true;
  Disc disc;
  ASSERT_TRUE(OnDisc(s, MakeSmallDisc, disc));
  Session::Result r = s.Run();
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
  Session::Result r = s.Run();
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
  s.Image = s.scratch / "crowded.iso";
  ASSERT_EQ(RunQuiet({"genisoimage", "-quiet", "-V", "CROWDED", "-o", s.Image, tree}), 0);
  Session::Result r = s.Run();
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
  Session::Result r = s.Run();
  EXPECT_EQ(r.Exit, 0);
  std::vector<std::string> log = ExpectedLog({}, "2.23");
  log.resize(10);  // the header and "Found 0 devices"
  log.push_back("Run taken " + kElapsed);
  ExpectLines(s.Log(), "\r\n", log);

  std::vector<std::string> screen;
  for (const std::string& b : Banner()) screen.push_back(Exact(b));
  for (const char* m : {"starting", "searching log files", "found no log", "preparing new log file",
                        "log could be called \"korvo001.txt\"", "preparing log", "creating log file",
                        "starting timers", "created \"korvo001.txt\"", "begin logging", "initing log", "log ready",
                        "making log headlines", "checking version", "saving log time", "log started correctly",
                        "starting detection", "detecting devices", "devices: \"0\"", "no device found",
                        "finishing log", "closing log file", "log saved to \"korvo001.txt\"", "press enter"})
    screen.push_back(kStamp + " " + Exact(m));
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
    Session::Result r = s.Run();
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
    Session::Result r = s.Run();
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
  Session::Result r = s.Run();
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
  Session::Result r = s.Run();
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
