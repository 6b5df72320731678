// korvo-drive as a user runs it on this machine, where the kernel has no optical drive: the
// command line, its two streams (the report on standard output, the status lines and the
// diagnostics on standard error), the JSON file, and names that are no drive.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "testing/linux/staged_machine.h"
#include "testing/linux/tmux.h"

namespace korvo::linux_pc {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

struct Ran {
  int status;
  std::string out;  // standard output
  std::string err;  // standard error
};

// command with its standard error kept apart, in a file of its own.
Ran RunShell(const std::string& command) {
  Ran r{-1, "", ""};
  char err_path[] = "/tmp/korvo-drive-err-XXXXXX";
  int err_fd = mkstemp(err_path);
  if (err_fd < 0) return r;
  close(err_fd);
  FILE* p = popen((command + " 2>" + err_path).c_str(), "r");
  if (p != nullptr) {
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) r.out.append(chunk, n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  r.err = testing::ReadAll(err_path);
  unlink(err_path);
  return r;
}

// The environment set, so that nothing of the caller's changes the screen.
Ran RunDrive(const std::string& args, const std::string& before = "") {
  return RunShell("env LANG=C.UTF-8 TERM=dumb NO_COLOR=1 COLUMNS=80 " + before + std::string(KORVO_DRIVE_BINARY) +
                  " " + args + " </dev/null");
}

// Whether text holds a line that begins with a time of day: a status line.
bool HasStatusLine(const std::string& text) { return std::regex_search(text, std::regex("(^|\n)\\d{1,2}:\\d\\d:")); }

// What the shared checker says of the document at path against its schema; empty when it holds.
std::string SchemaComplaints(const std::string& path) {
  Ran r = RunShell("python3 " + std::string(KORVO_SOURCE_DIR) + "/testing/shared/drive_json.py --schema '" + path +
                   "'");
  return r.status == 0 ? "" : r.out + r.err;
}

// The help on standard output, a wrong command line on standard error; long options by any
// beginning that is no other's, as getopt_long reads them.
TEST(DriveProgramTest, HelpAndCommandLineErrors) {
  for (const char* help : {"--help", "--hel", "-h"}) {
    Ran r = RunDrive(help);
    EXPECT_EQ(r.status, 0) << help;
    EXPECT_EQ(r.out.rfind("Usage: korvo-drive [OPTION]... [DEVICE]...\n", 0), 0u) << help;
    EXPECT_NE(r.out.find("  5  no optical drive found"), std::string::npos);
    EXPECT_EQ(r.err, "") << help;
  }
  const std::string usage = "Usage: korvo-drive [OPTION]... [DEVICE]...\nTry 'korvo-drive --help'.\n";
  struct Case {
    const char* args;
    std::string said;
  } cases[] = {
      {"--zone-size 0", "korvo-drive: --zone-size wants a whole number of MiB from 1 to 1024\n" + usage},
      {"--zo=0", "korvo-drive: --zone-size wants a whole number of MiB from 1 to 1024\n" + usage},
      {"--speed", "korvo-drive: unknown option --speed\n" + usage},
      {"--s", "korvo-drive: ambiguous option --s (--svg, --scan)\n" + usage},
      {"--scan=yes", "korvo-drive: --scan takes no value\n" + usage},
      {"--time-limit", "korvo-drive: --time-limit wants a whole number of seconds from 1 to 1000000\n" + usage},
  };
  for (const Case& c : cases) {
    Ran r = RunDrive(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.err, c.said) << c.args;
  }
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
    std::string line = r.err;  // a status line wraps at the 80th column, as on DOS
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
      {"--json /dev/full /dev/null", "korvo-drive: JSON not written whole: No space left on device\n"},
  };
  for (const Case& c : cases) {
    if (geteuid() == 0 && c.args.find(folder) != std::string::npos) continue;  // root writes anywhere
    Ran r = RunDrive(c.args);
    EXPECT_EQ(r.status, 6) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
  EXPECT_EQ(Contents(folder + "/r.json"), "<none>");
}

// Each name given that is no drive, or that may not be looked at, says what it is: a diagnostic
// on standard error, the report's result on standard output, and the exit code (5 for a name
// that is no drive, 4 for one that cannot be opened). An optical drive, and one that may not be
// opened, are the guest's (testing/guest/drive/).
TEST(DriveProgramTest, EachNameThatIsNoDriveSaysWhatItIs) {
  ScratchDir scratch;
  std::string file = scratch / "plain";
  WriteFile(file, "x");
  std::string locked = scratch / "locked";
  ASSERT_EQ(testing::RunQuiet({"mkdir", "-m", "700", locked}), 0);
  // A user other than root, for whom the folder is shut: root looks into any folder.
  std::string as_other = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  if (geteuid() != 0) chmod(locked.c_str(), 0);
  struct Case {
    std::string name;
    std::string words;
    int code;
    std::string before;  // what the command runs under
  } cases[] = {
      {scratch / "gone", "no such file", 5, ""},
      {file + "/x", "no such file", 5, ""},  // a file where a folder should be
      {file, "a regular file, not a block device", 5, ""},
      {scratch.Path(), "a folder, not a block device", 5, ""},
      {"/dev/null", "a character device, not a block device", 5, ""},
      {locked + "/sr0", "permission denied: a folder on its path may not be searched", 4, as_other},
  };
  for (const Case& c : cases) {
    if (!c.before.empty() && !testing::HaveProgram("setpriv")) {
      ADD_FAILURE() << "no setpriv to run as another user than root";
      continue;
    }
    Ran r = RunDrive(c.name, c.before);
    EXPECT_EQ(r.status, c.code) << c.name << "\n" << r.err;
    const char* result = c.code == 5 ? "not a drive: " : "no access: ";
    EXPECT_EQ(r.out, c.name + "\n  state            unknown\n  result           " + result + c.words + "\n\n")
        << c.name;
    EXPECT_NE(r.err.find("\nkorvo-drive: " + c.name + ": " + c.words + "\n"), std::string::npos) << r.err;
    EXPECT_TRUE(HasStatusLine(r.err)) << r.err;  // "testing 1 drive"
  }
  if (geteuid() != 0) chmod(locked.c_str(), 0700);
}

// A loop device is a block device the kernel knows, and no optical drive; only root makes one.
TEST(DriveProgramTest, ALoopDeviceIsABlockDeviceButNoOpticalDrive) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can attach a loop device";
  if (!testing::HaveProgram("losetup")) GTEST_SKIP() << "no losetup (util-linux)";
  ScratchDir scratch;
  std::string image = scratch / "disk.img";
  WriteFile(image, std::string(1 << 20, '\0'));
  Ran attached = RunShell("losetup --find --show " + image);
  std::string device = attached.out.substr(0, attached.out.find('\n'));
  if (attached.status != 0 || device.empty()) GTEST_SKIP() << "no loop device to attach here: " << attached.err;
  Ran r = RunDrive(device);
  RunShell("losetup --detach " + device);
  EXPECT_EQ(r.status, 5) << r.err;
  EXPECT_EQ(r.out, device + "\n  state            unknown\n  result           not a drive: a block device, but no "
                             "optical drive\n\n");
  EXPECT_NE(r.err.find("korvo-drive: " + device + ": a block device, but no optical drive\n"), std::string::npos)
      << r.err;
}

// The streams: without --json the report alone on standard output; with --json alone the
// document there, and the report with the status lines on standard error. "--" ends the
// options: what follows is a name, whatever it looks like.
TEST(DriveProgramTest, TheReportOnStandardOutputTheRestOnStandardError) {
  ScratchDir scratch;
  std::string json = scratch / "r.json";
  Ran plain = RunDrive("--json " + json + " /dev/null /dev/zero");
  EXPECT_EQ(plain.status, 5);
  EXPECT_EQ(plain.out.rfind("/dev/null\n  state ", 0), 0u) << plain.out;
  EXPECT_NE(plain.out.find("\n/dev/zero\n  state "), std::string::npos) << plain.out;
  EXPECT_FALSE(HasStatusLine(plain.out)) << plain.out;
  EXPECT_EQ(plain.out.find("korvo-drive: "), std::string::npos) << plain.out;
  EXPECT_TRUE(HasStatusLine(plain.err)) << plain.err;
  EXPECT_EQ(plain.err.find("  result "), std::string::npos) << plain.err;
  EXPECT_EQ(SchemaComplaints(json), "");

  Ran document = RunDrive("--js -- --scan");
  EXPECT_EQ(document.status, 5);
  EXPECT_EQ(document.out.rfind("{\n  \"program\": \"korvo-drive\",", 0), 0u) << document.out;
  EXPECT_NE(document.out.find("\"device\": \"--scan\""), std::string::npos) << document.out;
  EXPECT_NE(document.err.find("korvo-drive: --scan: no such file\n"), std::string::npos) << document.err;
  EXPECT_NE(document.err.find("\n--scan\n  state            unknown\n"), std::string::npos) << document.err;
  std::string saved = scratch / "stdout.json";
  WriteFile(saved, document.out);
  EXPECT_EQ(SchemaComplaints(saved), "");
}

// On a terminal both streams meet on one screen, as it looked when both were one: the status
// lines, the diagnostics among them, a blank row, the report.
TEST(DriveProgramTest, OnATerminalBothStreamsMakeOneScreen) {
  if (!testing::Tmux::Present()) GTEST_SKIP() << "tmux is not installed";
  testing::Tmux tmux;
  std::string command = std::string("env TERM=xterm NO_COLOR=1 LANG=C.UTF-8 ") + KORVO_DRIVE_BINARY +
                        " /dev/null /dev/sr9; echo ended $?; sleep 30";
  ASSERT_TRUE(tmux.Start(80, 24, "/", command));
  ASSERT_TRUE(tmux.WaitFor("ended ", 10000)) << tmux.Capture(false);
  std::vector<std::string> rows = testing::TextLines(tmux.Capture(false));
  ASSERT_GE(rows.size(), 13u);
  EXPECT_TRUE(std::regex_match(rows[0], std::regex("\\d{1,2}:\\d\\d:\\d\\d\\.\\d\\d testing 2 drives"))) << rows[0];
  std::vector<std::string> want = {
      "korvo-drive: /dev/null: a character device, not a block device",
      "korvo-drive: /dev/sr9: no such file",
      "",
      "/dev/null",
      "  state            unknown",
      "  result           not a drive: a character device, not a block device",
      "",
      "/dev/sr9",
      "  state            unknown",
      "  result           not a drive: no such file",
      "",
      "ended 5",
  };
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 1, rows.begin() + 13), want) << tmux.Capture(false);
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
    EXPECT_EQ(r.status, 5) << r.err;
    for (char byte : r.out + r.err)
      EXPECT_TRUE(byte == '\n' || static_cast<unsigned char>(byte) >= 0x20) << "byte " << int(byte) << " in:\n"
                                                                             << r.out << r.err;
    EXPECT_EQ(r.out.rfind(std::string(c.first_line) + "\n  state", 0), 0u) << r.out;
    EXPECT_NE(r.err.find(std::string("korvo-drive: ") + c.first_line + ": no such file\n"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace korvo::linux_pc
