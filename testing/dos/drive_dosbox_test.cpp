// KDRIVE.EXE under DOSBox, whose CD-ROM extensions were written by others: the whole test on a
// genisoimage disc, its report in plain lines and on the text screen, its JSON document
// checked on the host, and the endings that test nothing. DOSBox's figures are an emulator's:
// these tests check truth and shape, not speed.
#include <stdio.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/dos/dosbox_session.h"
#include "testing/dos/kdrive_report.h"
#include "testing/shared/scratch.h"

namespace korvo::dos {
namespace {

using namespace korvo::testkit;  // NOLINT: the shared helpers
using testing::DosboxSession;

constexpr const char* kStampPattern = R"(\d{1,2}:\d\d:\d\d\.\d\d )";
// Sixteen bars of the curve in code page 437.
const std::string kBars = "(_|\\.|:|-|=|\xB0|\xB1|\xB2){16}";

// A command's standard output and exit status.
int Capture(const std::string& command, std::string& out) {
  out.clear();
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return -1;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) out.append(chunk, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// KDRIVE.EXE with its arguments on G:; the test is read from standard output unless the
// screen is what it looks at. A second disc image, if any, is E:.
struct Session : DosboxSession {
  std::string Args;
  explicit Session(bool redirect = true) {
    Programs = {KORVO_DRIVE_DOS_EXE, KORVO_BREAK_TIMER};
    Keyboard = true;  // the drive test asks nothing
    Redirect = redirect;
  }
  Result Start() {
    Program = "KDRIVE.EXE " + Args;
    return Run();
  }

  // What the shared checker of korvo-drive's JSON finds wrong with the document G:\name, held
  // to the test of a run (exit code, then drive_json.py's SECTORS START MODE), and what
  // korvo-drive on the host says reading it again (--report), where it refuses it; empty when
  // nothing.
  std::string CheckJson(const std::string& name, int exit_code, const std::string& rest = "") const {
    std::string wrong = DriveJson("--dos " + Quote(G() + "/" + name) + " " + std::to_string(exit_code) + " " + rest);
    std::string out;
    int status = Capture(Quote(KORVO_DRIVE_BINARY) + " --report " + Quote(G() + "/" + name) + " 2>&1 >/dev/null", out);
    if (status != 0) wrong += "korvo-drive --report: " + out + "(status " + std::to_string(status) + ")";
    return wrong;
  }
  // The same for a document held to its schema alone.
  std::string SchemaComplaints(const std::string& name) const {
    return DriveJson("--schema " + Quote(G() + "/" + name));
  }

  static std::string DriveJson(const std::string& args) {
    std::string out;
    std::string checker = std::string(KORVO_SOURCE_DIR) + "/testing/shared/drive_json.py";
    int status = Capture("python3 " + Quote(checker) + " " + args + " 2>&1", out);
    return status == 0 ? "" : out + "(status " + std::to_string(status) + ")";
  }
};

// A disc of 52,000,000 bytes of data besides its file system: 16 zones of 3 MiB, each the
// shortest that can be timed (a 2 MiB lead, then 1 MiB), side by side. With grow_to, the image
// is then made that long (zeros past the file system, which cost no room), for a long scan.
uint32_t MakeDisc(const ScratchDir& scratch, std::string& image, uint64_t grow_to = 0) {
  std::string tree = scratch / "disc";
  WriteFile(tree + "/README.TXT", "drive test\n");
  WriteFile(tree + "/DATA.BIN", std::string(grow_to != 0 ? 1000 : 52000000, 'd'));
  image = scratch / "disc.iso";
  if (RunQuiet({"genisoimage", "-quiet", "-V", "KDRIVE", "-o", image, tree}) != 0) return 0;
  if (grow_to != 0) std::filesystem::resize_file(image, grow_to);
  return static_cast<uint32_t>(std::filesystem::file_size(image) / 2048);
}

// A disc of a few hundred sectors: a file system and one small file.
void MakeTinyDisc(const ScratchDir& scratch, std::string& image) {
  std::string tree = scratch / "tiny";
  WriteFile(tree + "/README.TXT", "tiny\n");
  image = scratch / "tiny.iso";
  ASSERT_EQ(RunQuiet({"genisoimage", "-quiet", "-o", image, tree}), 0);
}

class DriveDosboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("dosbox")) GTEST_SKIP() << "dosbox is not installed";
    if (!HaveProgram("genisoimage")) GTEST_SKIP() << "genisoimage is not installed";
    if (!HaveProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  }
};

// The whole test in plain lines: the status lines in order, the report's every row, and the
// document with every figure.
TEST_F(DriveDosboxTest, TestsTheDiscAndWritesItsJson) {
  Session s;
  uint32_t sectors = MakeDisc(s.scratch, s.Images.emplace_back());
  ASSERT_GT(sectors, 16u * 1536);
  s.Args = "/JSON G:\\KDRIVE.JSN /RANDOM 5";
  DosboxSession::Result r = s.Start();
  EXPECT_EQ(r.Exit, 0) << r.Output;
  std::string size = std::to_string(sectors);
  std::string n = "\\d+\\.\\d\\d";
  std::vector<std::string> want = {
      "testing 1 drive",
      "drive D: CD unit, CD-ROM extensions 2\\.23",
      "drive D: unknown medium, " + size + " sectors \\(49\\.\\d MiB\\)",
      "drive D: first access"};
  // Plain lines: a line at every tenth of the zones, with the time left.
  for (int tenth = 1; tenth <= 9; ++tenth) {
    want.push_back("drive D: speed across the disc " + std::to_string(tenth) + "\\d%, \\d+:\\d\\d left, 0 unreadable");
  }
  size_t stamped = want.size() + 6;
  want.insert(want.end(), {
      "drive D: speed across the disc 100%",
      "drive D: 16 zones, \\d+ to \\d+ kB/s, (CLV|CAV|P-CAV|unclear)",
      "drive D: access times 100%",
      "drive D: random " + n + ", 1/3 stroke " + n + ", full stroke " + n + " ms",
      // DOS keeps no processor time: the burst's line has no CPU share.
      "drive D: burst rate",
      "drive D: burst rate \\d+ kB/s",
      ""});
  for (const std::string& line : testing::DosboxUnitHead(size, "49\\.\\d")) want.push_back(line);
  want.push_back("  speed            zone  first sector     kB/s  times 1x");
  for (int z = 1; z <= 16; ++z) want.push_back(" +" + std::to_string(z) + " +\\d+ +\\d+ +-");
  // Code page 437: the bars run from "_" to the dark shade.
  want.push_back("  curve            " + kBars + "  (CLV|CAV|P-CAV|unclear), outer/inner \\d\\.\\d\\d");
  want.push_back("  random access    100 reads, average " + n + " ms, worst " + n + " ms");
  want.push_back("  1/3 stroke       20 reads, average " + n + " ms, worst " + n + " ms");
  want.push_back("  full stroke      20 reads, average " + n + " ms, worst " + n + " ms");
  want.push_back("  burst rate       \\d+ kB/s, 64 KiB at sector 0 read \\d+ times");
  want.push_back("  read             25088 of 25088 sectors in 16 zones \\(/SCAN reads all " + size + "\\)");
  want.push_back("  unreadable       none in the 49\\.0 MiB read");
  want.push_back("  result           tested");
  want.push_back("");
  std::vector<std::string> got = TextLines(r.Output);
  ASSERT_EQ(got.size(), want.size()) << r.Output;
  for (size_t i = 0; i < want.size(); ++i) {
    std::string pattern = (i < stamped ? std::string(kStampPattern) : std::string()) + want[i];
    EXPECT_TRUE(std::regex_match(got[i], std::regex(pattern))) << "line " << i + 1 << ": \"" << got[i] << "\"";
  }
  EXPECT_EQ(s.CheckJson("KDRIVE.JSN", 0, size + " 5"), "");
}

// On the screen: the report's rows in the text page, the curve in code page 437's shades, in
// the colour the screen started with.
TEST_F(DriveDosboxTest, ReportOnTheScreen) {
  Session s;
  ASSERT_GT(MakeDisc(s.scratch, s.Images.emplace_back()), 0u);
  s.Redirect = false;
  DosboxSession::Result r = s.Start();
  EXPECT_EQ(r.Exit, 0);
  ASSERT_EQ(r.Screen.size(), 4000u);
  std::vector<std::string> rows;
  std::vector<std::string> colours;
  for (size_t row = 0; row < 25; ++row) {
    std::string text, attributes;
    for (size_t c = 0; c < 80; ++c) {
      text += r.Screen[row * 160 + c * 2];
      attributes += r.Screen[row * 160 + c * 2 + 1];
    }
    rows.push_back(text);
    colours.push_back(attributes);
  }
  bool curve = false, result = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (std::regex_search(rows[i], std::regex("^  curve            " + kBars + "  "))) {
      curve = true;
      EXPECT_EQ(colours[i].substr(0, 40), std::string(40, '\x07')) << "the curve in light grey";
    }
    result = result || rows[i].rfind("  result           tested ", 0) == 0;
  }
  EXPECT_TRUE(curve) << "no curve row in the text page";
  EXPECT_TRUE(result) << "no result row in the text page";
}

// Two CD units, D: and E:. Without a drive named both are tested, one after the other, in the
// order of the extensions' list; a drive named is the only one tested.
TEST_F(DriveDosboxTest, TwoUnitsOrTheOneNamed) {
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "E: named" : "every unit");
    Session s;
    ASSERT_GT(MakeDisc(s.scratch, s.Images.emplace_back()), 0u);
    std::string tree = s.scratch / "second";
    WriteFile(tree + "/BIG.BIN", std::string(4000000, 's'));
    s.Images.push_back(s.scratch / "second.iso");
    ASSERT_EQ(RunQuiet({"genisoimage", "-quiet", "-o", s.Images[1], tree}), 0);
    uint32_t second = static_cast<uint32_t>(std::filesystem::file_size(s.Images[1]) / 2048);
    if (named) s.Args = "e:";
    DosboxSession::Result r = s.Start();
    EXPECT_EQ(r.Exit, 0) << r.Output;
    std::vector<std::string> heads;
    size_t tested = 0;
    for (const std::string& line : TextLines(r.Output)) {
      if (line == "D:" || line == "E:") heads.push_back(line);
      if (line == "  result           tested") ++tested;
      if (line.rfind("  medium ", 0) == 0 && heads.size() == (named ? 1u : 2u)) {
        EXPECT_EQ(line, "  medium           unknown, " + std::to_string(second) + " sectors (4.2 MiB)");
      }
    }
    std::vector<std::string> want = named ? std::vector<std::string>{"E:"} : std::vector<std::string>{"D:", "E:"};
    EXPECT_EQ(heads, want) << r.Output;
    EXPECT_EQ(tested, heads.size());
    EXPECT_NE(r.Output.find(named ? "testing 1 drive\r\n" : "testing 2 drives\r\n"), std::string::npos);
  }
}

// A disc of three tracks from a cue sheet: a data track and two audio tracks after a 2-second
// gap. The extensions' audio disc and track info give each track's start and kind. (DOSBox's
// absolute read fails in the audio tracks with "invalid drive", so the test there ends early.)
TEST_F(DriveDosboxTest, TableOfContentsOfAMixedDisc) {
  Session s;
  std::string data;
  uint32_t sectors = MakeDisc(s.scratch, data);
  ASSERT_GT(sectors, 0u);
  constexpr uint32_t kAudioFrames = 75 * 30;  // 30 s of silence, 20 s in track 2 and 10 s in 3
  WriteFile(s.scratch / "audio.bin", std::string(kAudioFrames * 2352, '\0'));
  WriteFile(s.scratch / "disc.cue",
            "FILE \"disc.iso\" BINARY\r\n  TRACK 01 MODE1/2048\r\n    INDEX 01 00:00:00\r\n"
            "FILE \"audio.bin\" BINARY\r\n  TRACK 02 AUDIO\r\n    PREGAP 00:02:00\r\n    INDEX 01 00:00:00\r\n"
            "  TRACK 03 AUDIO\r\n    INDEX 01 00:20:00\r\n");
  s.Images = {s.scratch / "disc.cue"};
  s.Args = "/JSON G:\\MIXED.JSN";
  Session::Result r = s.Start();
  uint32_t second = sectors + 150;
  uint32_t third = second + 75 * 20;
  uint32_t lead_out = second + kAudioFrames;
  std::string want = "  contents         3 tracks (1 data, 2-3 audio), lead-out at sector " + std::to_string(lead_out);
  EXPECT_NE(r.Output.find(want + "\r\n"), std::string::npos) << r.Output;
  std::string out;
  std::string script = "import json,sys; t=json.load(open(sys.argv[1]))['drives'][0]['toc']; print(t['lead_out'], "
                       "' '.join('%d:%s:%d' % (k['number'], k['kind'], k['start_sector']) for k in t['tracks']))";
  EXPECT_EQ(s.SchemaComplaints("MIXED.JSN"), "");
  ASSERT_EQ(Capture("python3 -c " + Quote(script) + " " + Quote(s.G() + "/MIXED.JSN"), out), 0);
  EXPECT_EQ(out, std::to_string(lead_out) + " 1:data:0 2:audio:" + std::to_string(second) + " 3:audio:" +
                     std::to_string(third) + "\n");
}

// What ends a run before any drive is read, each with its exit code and its line: no CD unit
// at all (and a document that says so), a drive that is no CD unit, a wrong command line, the
// help, a JSON file that is already there, left as it was (the document goes beside it), one
// that cannot be made, and a Ctrl-C typed before the start (a document of no drive).
TEST_F(DriveDosboxTest, EndingsWithoutATest) {
  struct Case {
    bool Disc;
    const char* Args;
    int Exit;
    const char* Keys;
    const char* Line;  // a line of the output, in full
    const char* Made;  // a document that is held to the schema alone
  } cases[] = {
      {false, "/JSON G:\\NONE.JSN", 5, "", "KDRIVE: no CD unit found", nullptr},
      {true, "C:", 5, "", "KDRIVE: drive C: not a CD unit of the CD-ROM extensions", nullptr},
      {true, "/ZONE 0", 2, "", "KDRIVE: /ZONE wants a whole number of MiB from 1 to 1024", nullptr},
      {true, "/?", 0, "", "Usage: KDRIVE [/JSON FILE] [/SCAN] [/ZONE MIB] [/RANDOM N] [/TIME S] [D:]...", nullptr},
      {true, "/JSON G:\\OLD.JSN", 0, "", "G:\\OLD.JSN is there: JSON to G:\\OLD-1.JSN", "OLD-1.JSN"},
      {true, "/JSON G:\\NOFOLDER\\NEW.JSN", 6, "", "KDRIVE: cannot create G:\\NOFOLDER\\NEW.JSN (DOS error 3)",
       nullptr},
      {true, "/JSON G:\\BREAK.JSN", 255, "^", "interrupted by Ctrl-C", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args);
    Session s;
    if (c.Disc) MakeTinyDisc(s.scratch, s.Images.emplace_back());
    WriteFile(s.G() + "/OLD.JSN", "somebody else's\n");
    s.Args = c.Args;
    s.Keys = c.Keys;
    DosboxSession::Result r = s.Start();
    EXPECT_EQ(r.Exit, c.Exit) << r.Output;
    bool found = false;
    for (const std::string& line : TextLines(r.Output)) {
      std::string message = std::regex_replace(line, std::regex(std::string("^") + kStampPattern), "");
      found = found || message == c.Line;
    }
    EXPECT_TRUE(found) << "no line \"" << c.Line << "\" in:\n" << r.Output;
    EXPECT_EQ(ReadAll(s.G() + "/OLD.JSN"), "somebody else's\n");
    if (!c.Disc) {
      EXPECT_EQ(s.CheckJson("NONE.JSN", 5), "");
    }
    if (c.Exit == 255) {
      EXPECT_EQ(s.CheckJson("BREAK.JSN", 255), "");
    }
    if (c.Made != nullptr) {
      EXPECT_EQ(s.SchemaComplaints(c.Made), "");
    }
  }
}

// /SCAN reads every sector; /TIME ends a scan where it falls; a Ctrl-C in the middle of one
// ends it too, with the report and a whole document of what was read; a disc too small to
// time gets no speed. Each with its document checked.
TEST_F(DriveDosboxTest, ScansInTimeAndEndsCleanly) {
  struct Case {
    const char* What;
    uint64_t Grow;       // the disc's size, 0 for the 52 MB disc
    bool Tiny;
    const char* Args;
    const char* Before;
    int Exit;
    const char* Line;    // a status line, its stamp left out
    const char* Mode;    // of drive_json.py
  } cases[] = {
      {"scan", 0, false, "/SCAN /JSON G:\\R.JSN", "", 0, "drive D: \\d+ samples, \\d+ to \\d+ kB/s, (CLV|CAV|P-CAV|unclear)", "scan"},
      {"time limit", 1200000000, false, "/SCAN /TIME 1 /JSON G:\\R.JSN", "", 1,
       "drive D: time limit of 1 s reached: \\d+ sectors not read", "limited"},
      {"Ctrl-C", 1200000000, false, "/SCAN /JSON G:\\R.JSN", "BRKTIMER.EXE c 20", 255,
       "drive D: interrupted by Ctrl-C: test ended", "interrupted"},
      {"too small", 0, true, "--json=G:\\R.JSN", "", 0, "drive D: too small to time: \\d+ sectors, a zone needs 1536",
       "small"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Session s;
    uint32_t sectors = 0;
    if (c.Tiny) {
      MakeTinyDisc(s.scratch, s.Images.emplace_back());
      sectors = static_cast<uint32_t>(std::filesystem::file_size(s.Images[0]) / 2048);
    } else {
      sectors = MakeDisc(s.scratch, s.Images.emplace_back(), c.Grow);
    }
    s.Args = c.Args;
    s.Before = c.Before;
    DosboxSession::Result r = s.Start();
    EXPECT_EQ(r.Exit, c.Exit) << r.Output;
    bool found = false;
    for (const std::string& line : TextLines(r.Output)) {
      found = found || std::regex_match(line, std::regex(std::string(kStampPattern) + c.Line));
    }
    EXPECT_TRUE(found) << "no line \"" << c.Line << "\" in:\n" << r.Output;
    EXPECT_EQ(s.CheckJson("R.JSN", c.Exit, std::to_string(sectors) + " 1 " + c.Mode), "");
  }
}

}  // namespace
}  // namespace korvo::dos
