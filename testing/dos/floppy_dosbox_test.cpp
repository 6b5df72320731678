// The DOS programs' floppy, korvo-dos.img, as a DOS user gets it: a 1.44 MB FAT image with
// KORVO.EXE, KDRIVE.EXE and a README.TXT in code page 437 with CR LF line ends, read with
// mtools on the host; then mounted as A: under DOSBox, where both programs run from it on
// the sample disc and KDRIVE's help is held against what the README says of it.
#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/dos/dosbox_session.h"
#include "testing/dos/kdrive_report.h"
#include "testing/install/usage_text.h"
#include "testing/shared/expected_run.h"
#include "testing/shared/scratch.h"

namespace korvo::dos {
namespace {

using namespace korvo::testkit;     // NOLINT: the shared helpers
using namespace korvo::usage_text;  // NOLINT: the help's rows
using testing::DosboxSession;

constexpr size_t kFloppyBytes = 1474560;

// A file of the image, copied out by mtools; empty when it is not there.
std::string FromImage(const ScratchDir& scratch, const std::string& image, const std::string& name) {
  std::string out = scratch / ("from-image-" + name);
  if (RunQuiet({"mcopy", "-n", "-i", image, "::" + name, out}) != 0) return "";
  return ReadAll(out);
}

// The README as the build should put it on the image: code page 437, CR LF.
std::string ReadmeForDos(const ScratchDir& scratch) {
  std::string out = scratch / "readme-437";
  std::string source = std::string(KORVO_SOURCE_DIR) + "/docs/dos/README.TXT";
  if (RunQuiet({"sh", "-c", "iconv -f UTF-8 -t CP437 " + Quote(source) + " > " + Quote(out)}) != 0) return "";
  return std::regex_replace(ReadAll(out), std::regex("\n"), "\r\n");
}

// KDRIVE's console writes a file as the rows of an 80-column screen, each without its trailing
// blanks: a line that filled its row goes on in the next. A full row (79 columns where the
// blank in the 80th was dropped) is joined with a next row that starts with no blank, as the
// help wrote it.
std::vector<std::string> Unwrapped(const std::vector<std::string>& rows) {
  std::vector<std::string> lines;
  size_t previous = 0;  // the columns of the row before
  for (const std::string& row : rows) {
    if (previous >= 79 && !row.empty() && row[0] != ' ') {
      lines.back() += (previous == 79 ? " " : "") + row;
    } else {
      lines.push_back(row);
    }
    previous = row.size();
  }
  return lines;
}

class FloppyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("mcopy") || !HaveProgram("mdir")) GTEST_SKIP() << "mtools is not installed";
  }
};

// The image: its size, its three files and nothing else, the programs as built, and the README
// in code page 437 (read back, it is the repository's text) with CR LF line ends, fit for
// TYPE on an 80-column screen.
TEST_F(FloppyTest, HoldsTheProgramsAndTheReadmeInCodePage437) {
  ScratchDir scratch;
  const std::string image = KORVO_FLOPPY_IMAGE;
  ASSERT_TRUE(std::filesystem::exists(image));
  EXPECT_EQ(std::filesystem::file_size(image), kFloppyBytes);

  std::string listed = scratch / "listing";
  ASSERT_EQ(RunQuiet({"sh", "-c", "mdir -b -i " + Quote(image) + " :: > " + Quote(listed)}), 0);
  std::vector<std::string> names = TextLines(ReadAll(listed));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"::/KDRIVE.EXE", "::/KORVO.EXE", "::/README.TXT"}));

  EXPECT_EQ(FromImage(scratch, image, "KORVO.EXE"), ReadAll(KORVO_DOS_EXE));
  EXPECT_EQ(FromImage(scratch, image, "KDRIVE.EXE"), ReadAll(KORVO_DRIVE_DOS_EXE));

  std::string readme = FromImage(scratch, image, "README.TXT");
  ASSERT_FALSE(readme.empty());
  std::string source = ReadAll(std::string(KORVO_SOURCE_DIR) + "/docs/dos/README.TXT");
  ASSERT_NE(source.find("\xE2\x96\x91"), std::string::npos) << "the source has a letter beyond ASCII (the curve's ░)";
  EXPECT_EQ(readme, ReadmeForDos(scratch));
  EXPECT_NE(readme.find("\xB0 \xB1 \xB2"), std::string::npos) << "the curve's shades in code page 437";
  EXPECT_EQ(readme.substr(readme.size() - 2), "\r\n");
  size_t line_start = 0;
  for (size_t i = 0; i < readme.size(); ++i) {
    if (readme[i] != '\n') continue;
    EXPECT_TRUE(i > 0 && readme[i - 1] == '\r') << "a bare line feed at byte " << i;
    EXPECT_LE(i - 1 - line_start, 79u) << readme.substr(line_start, i - line_start);
    line_start = i + 1;
  }
}

class FloppyDosboxTest : public FloppyTest {
 protected:
  void SetUp() override {
    FloppyTest::SetUp();
    if (IsSkipped()) return;
    if (!HaveProgram("dosbox")) GTEST_SKIP() << "dosbox is not installed";
    if (!HaveProgram("genisoimage")) GTEST_SKIP() << "genisoimage is not installed";
  }
};

// KORVO.EXE's whole run and KDRIVE.EXE's whole test of the sample disc, both started from A:
// with C: current; KDRIVE's version and help; the README as DOS reads it from the floppy, and
// its KDRIVE part against the help: the same options, the same exit codes.
TEST_F(FloppyDosboxTest, ProgramsRunFromDriveA) {
  DosboxSession s;
  Disc disc;
  std::string why;
  ASSERT_TRUE(MakeSample(s.scratch, disc, why)) << why;
  s.Images = {disc.Image};
  s.Floppy = s.scratch / "floppy.img";  // a copy: DOSBox may write to a floppy
  std::filesystem::copy_file(KORVO_FLOPPY_IMAGE, s.Floppy);
  s.Steps = {{"KORVO", "A:\\KORVO.EXE < G:\\INPUT.TXT > G:\\KORVO.OUT"},
             {"KDRIVE", "A:\\KDRIVE.EXE > G:\\KDRIVE.OUT"},
             {"VERSION", "A:\\KDRIVE.EXE /VERSION > G:\\VERSION.OUT"},
             {"HELP", "A:\\KDRIVE.EXE /? > G:\\HELP.OUT"},
             {"README", "type A:\\README.TXT > G:\\README.OUT"}};
  s.Seconds = 120;
  s.Run();
  auto output = [&s](const std::string& name) { return ReadAll(s.G() + "/" + name + ".OUT"); };

  // KORVO.EXE: the log in the current folder, C:, and the plain status lines. DOS shows the
  // ISO names, which for the sample are its names in capitals.
  Disc dos_disc = disc;
  for (char& c : dos_disc.Largest) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(s.StepExit("KORVO"), 0) << output("KORVO");
  ExpectLines(ReadAll(s.C() + "/KORVO001.TXT"), "\r\n", ExpectedLog({dos_disc}, "2.23"));
  std::vector<std::string> screen;
  for (const std::string& b : Banner()) screen.push_back(Exact(b));
  // Plain lines drop the blanks that a rewrite on the screen pads a message with.
  for (const StatusLine& line : FullRun(1, "2.23")) {
    std::string message = line.Drawings.back().Message;
    screen.push_back(kStamp + " " + Exact(message.erase(message.find_last_not_of(' ') + 1)));
  }
  screen.push_back("");
  screen.push_back("");
  ExpectLines(output("KORVO"), "\r\n", screen);

  // KDRIVE.EXE: the status lines, then the report. The sample disc is too small to time: every
  // sector read, no speed and no access times. The lines at every tenth of the reading vary in
  // number with its pace and are left out.
  EXPECT_EQ(s.StepExit("KDRIVE"), 0) << output("KDRIVE");
  std::string kdrive = std::regex_replace(output("KDRIVE"), std::regex("[^\n]*speed across the disc \\d+%, [^\n]*\n"), "");
  std::string size = std::to_string(std::filesystem::file_size(disc.Image) / 2048);
  std::string n = "\\d+\\.\\d\\d";
  std::string stamp = R"(\d{1,2}:\d\d:\d\d\.\d\d )";
  std::vector<std::string> want = {
      stamp + "testing 1 drive",
      stamp + "drive D: CD unit, CD-ROM extensions 2\\.23",
      stamp + "drive D: unknown medium, " + size + " sectors \\(0\\.\\d MiB\\)",
      stamp + "drive D: first access",
      stamp + "drive D: speed across the disc 100%",
      stamp + "drive D: too small to time: " + size + " sectors, a zone needs 1536",
      stamp + "drive D: no access times: the disc is too small",
      stamp + "drive D: burst rate",
      stamp + "drive D: burst rate \\d+ kB/s",
      ""};
  for (const std::string& line : testing::DosboxUnitHead(size, "0\\.\\d")) want.push_back(line);
  want.insert(want.end(), {
      "  speed            zone  first sector     kB/s  times 1x",
      " +1 +\\d+ +- +- +too short to time",
      "  curve +too few zones",
      "  access times     none: the disc is too small to move past the drive's cache",
      "  burst rate       \\d+ kB/s, 64 KiB at sector 0 read \\d+ times",
      "  read             " + size + " of " + size + " sectors, the whole disc",
      "  unreadable       none",
      "  result           too small to time: the disc holds " + size + " sectors",
      ""});
  ExpectLines(kdrive, "\r\n", want);

  EXPECT_EQ(s.StepExit("VERSION"), 0);
  // The GNU form, as korvo-drive's: the name, the package and the version, then the copyright
  // and the licence, each line ended as DOS ends them.
  std::string version = output("VERSION");
  EXPECT_EQ(version.rfind(std::string("KDRIVE (Korvo) ") + KORVO_VERSION_TEXT + "\r\nCopyright ", 0), 0u) << version;
  EXPECT_NE(version.find("\r\nLicense MIT "), std::string::npos) << version;
  EXPECT_FALSE(std::regex_search(version, std::regex("(^|[^\r])\n"))) << "a line ended without CR";

  EXPECT_EQ(s.StepExit("README"), 0);
  std::string readme = output("README");
  EXPECT_EQ(readme, ReadmeForDos(s.scratch));
  std::vector<std::string> text = TextLines(readme);
  auto heading = std::find(text.begin(), text.end(), "KDRIVE.EXE");
  ASSERT_NE(heading, text.end()) << "no KDRIVE.EXE part in the README";
  std::vector<std::string> part(heading, text.end());

  EXPECT_EQ(s.StepExit("HELP"), 0);
  std::vector<std::string> help = Unwrapped(TextLines(output("HELP")));
  std::vector<std::string> options = OptionRows(help, 2, '/');
  ASSERT_GE(options.size(), 4u) << output("HELP");
  EXPECT_EQ(OptionRows(part, 2, '/'), options);
  std::vector<ExitRow> codes = ExitRows(help, LineStarting(help, "Exit code") + 1, 2);
  ASSERT_GE(codes.size(), 7u) << output("HELP");
  EXPECT_EQ(ExitRows(part, LineStarting(part, "Exit codes") + 1, 2), codes);
}

}  // namespace
}  // namespace korvo::dos
