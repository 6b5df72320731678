// korvo-drive as a user runs it on this machine, where the kernel has no optical drive: the
// command line, the JSON file, and names that are no drive.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "testing/linux/staged_machine.h"

namespace korvo::linux_pc {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

struct Ran {
  int status;
  std::string out;  // standard output and standard error together
};

Ran RunShell(const std::string& command) {
  Ran r{-1, ""};
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return r;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) r.out.append(chunk, n);
  int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

Ran RunDrive(const std::string& args) {
  return RunShell(std::string(KORVO_DRIVE_BINARY) + " " + args + " 2>&1 </dev/null");
}

// What the shared checker says of the document at path against its schema; empty when it holds.
std::string SchemaComplaints(const std::string& path) {
  Ran r = RunShell("python3 " + std::string(KORVO_SOURCE_DIR) + "/testing/shared/drive_json.py --schema '" + path +
                   "' 2>&1");
  return r.status == 0 ? "" : r.out;
}

TEST(DriveProgramTest, HelpAndCommandLineErrors) {
  Ran help = RunDrive("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: korvo-drive [OPTION]... [DEVICE]...\n", 0), 0u);
  EXPECT_NE(help.out.find("  5  no optical drive found"), std::string::npos);
  Ran wrong = RunDrive("--zone-size 0");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "korvo-drive: --zone-size wants a whole number of MiB from 1 to 1024\n"
                       "Usage: korvo-drive [OPTION]... [DEVICE]...\n"
                       "Try 'korvo-drive --help'.\n");
}

std::string Contents(const std::string& path) {
  std::string kept;
  FILE* f = fopen(path.c_str(), "r");
  if (f == nullptr) return "<none>";
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) kept.append(buf, n);
  fclose(f);
  return kept;
}

// A file that is there is never written over: the document goes beside it, under the first
// free number, so that the same command run again is never stopped by what the last run left.
TEST(DriveProgramTest, AJsonFileThatIsThereIsLeftAloneAndTheDocumentGoesBesideIt) {
  ScratchDir scratch;
  std::string file = scratch / "old.json";
  WriteFile(file, "mine");
  for (const char* made : {"old-1.json", "old-2.json"}) {
    Ran r = RunDrive("--json " + file + " /dev/null");
    EXPECT_EQ(r.status, 5);
    std::string line = r.out;  // a status line wraps at the 80th column, as on DOS
    for (size_t at; (at = line.find('\n')) != std::string::npos;) line.erase(at, 1);
    EXPECT_NE(line.find(file + " is there: JSON to " + scratch / made), std::string::npos) << r.out;
    EXPECT_EQ(SchemaComplaints(scratch / made), "");
  }
  EXPECT_EQ(Contents(file), "mine");
}

// A document that cannot be made ends the run at once; one that cannot be written whole ends
// it with 6, and a stream that takes no more (/dev/full) is only written to, never removed.
TEST(DriveProgramTest, DocumentsThatCannotBeWritten) {
  ScratchDir scratch;
  std::string folder = scratch / "readonly";
  ASSERT_EQ(testing::RunQuiet({"mkdir", "-m", "555", folder}), 0);
  struct Case {
    std::string args;
    const char* said;
  } cases[] = {
      {"--json " + folder + "/r.json /dev/null", "korvo-drive: cannot create "},
      {"--json " + scratch.Path(), "korvo-drive: cannot write the JSON document to "},
      {"--json /dev/full /dev/null", "JSON not written whole: No space left on device"},
  };
  for (const Case& c : cases) {
    if (geteuid() == 0 && c.args.find(folder) != std::string::npos) continue;  // root writes anywhere
    Ran r = RunDrive(c.args);
    EXPECT_EQ(r.status, 6) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
  }
  EXPECT_EQ(Contents(folder + "/r.json"), "<none>");
}

TEST(DriveProgramTest, NamesThatAreNoDriveEndWithCodeFiveAndAValidDocument) {
  ScratchDir scratch;
  std::string file = scratch / "plain";
  WriteFile(file, "x");
  std::string json = scratch / "r.json";
  Ran r = RunDrive("--json " + json + " " + file + " /dev/null");
  EXPECT_EQ(r.status, 5);
  EXPECT_NE(r.out.find(file + ": no such block device"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("/dev/null: no such block device"), std::string::npos) << r.out;
  EXPECT_EQ(SchemaComplaints(json), "");
}

// A name from the command line reaches the screen as text: the report's first line shows its
// control bytes as '?', a newline in it starts no line of its own, and a byte that is not
// UTF-8 shows as U+FFFD, as the JSON document writes it.
TEST(DriveProgramTest, ANameGivenShowsNoControlBytes) {
  struct Case {
    const char* name;
    const char* first_line;
  } cases[] = {
      {"\x1b[2J\x1b]0;x\a", "?[2J?]0;x?"},
      {"/dev/a\nb", "/dev/a?b"},
      {"/dev/a\xff\xc3" "b\xe2\x96\x88", "/dev/a\xef\xbf\xbd\xef\xbf\xbd" "b\xe2\x96\x88"},
  };
  for (const Case& c : cases) {
    Ran r = RunDrive(std::string("'") + c.name + "'");
    EXPECT_EQ(r.status, 5) << r.out;
    for (char byte : r.out)
      EXPECT_TRUE(byte == '\n' || static_cast<unsigned char>(byte) >= 0x20) << "byte " << int(byte) << " in:\n" << r.out;
    EXPECT_NE(r.out.find(std::string("\n\n") + c.first_line + "\n  state"), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace korvo::linux_pc
