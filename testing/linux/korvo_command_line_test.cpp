// korvo's command line, the real program in a scratch folder: --help and --version answer and
// a wrong command line is refused, each without a run and without leaving a file; "--" alone
// is the plain run.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/shared/scratch.h"

namespace korvo {
namespace {

using testkit::ReadAll;
using testkit::ScratchDir;
using testkit::TextLines;

struct Ran {
  int status = -1;  // the exit code; -1 for a crash, or a program still running after 20 s
  std::string out, err;
};

// argv run with folder as the current one and standard input at its end; stdout_to, when
// given, in place of a file for standard output.
Ran RunKorvo(const std::vector<std::string>& argv, const std::string& folder, const char* stdout_to = nullptr) {
  Ran r;
  ScratchDir streams;
  std::string out = stdout_to != nullptr ? stdout_to : streams / "out";
  std::string err = streams / "err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return r;
  int status = 0;
  time_t deadline = time(nullptr) + 20;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (time(nullptr) > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return r;
    }
    usleep(10000);
  }
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  if (stdout_to == nullptr) r.out = ReadAll(out);
  r.err = ReadAll(err);
  return r;
}

std::vector<std::string> Left(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

const char kRefusal[] = "Usage: korvo [-h | --help | --version]\nTry 'korvo --help'.\n";

// Every way of asking for the help or the version, and every wrong command line: the answer
// on its own stream, nothing on the other, and the folder as empty as it was.
TEST(KorvoCommandLineTest, AnswersAndRefusalsLeaveNoFile) {
  std::string copyright;
  for (const std::string& line : TextLines(ReadAll(std::string(KORVO_SOURCE_DIR) + "/LICENSE"))) {
    if (line.rfind("Copyright ", 0) == 0 && copyright.empty()) copyright = line;
  }
  ASSERT_FALSE(copyright.empty()) << "LICENSE has no copyright line";
  const std::string help_start = "Usage: korvo\n  or:  korvo --help | --version\n";
  const std::string version = "korvo (Korvo) 0.39\n" + copyright + "\nLicense MIT ";
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string out_start;  // what standard output begins with
    std::string err;        // standard error, whole
  } cases[] = {
      {{"--help"}, 0, help_start, ""},
      {{"-h"}, 0, help_start, ""},
      {{"--he"}, 0, help_start, ""},  // getopt_long takes an abbreviation
      {{"--version"}, 0, version, ""},
      {{"--v"}, 0, version, ""},
      {{"--version", "--help"}, 0, help_start, ""},  // the help, whatever the order
      {{"--bogus"}, 2, "", std::string("korvo: unrecognized option '--bogus'\n") + kRefusal},
      {{"-x"}, 2, "", std::string("korvo: invalid option -- 'x'\n") + kRefusal},
      {{"--help=yes"}, 2, "", std::string("korvo: option '--help' doesn't allow an argument\n") + kRefusal},
      {{"/?"}, 2, "", std::string("korvo: unexpected argument '/?'\n") + kRefusal},
      {{"--help", "run"}, 2, "", std::string("korvo: unexpected argument 'run'\n") + kRefusal},
      {{"--", "--help"}, 2, "", std::string("korvo: unexpected argument '--help'\n") + kRefusal},
      {{""}, 2, "", std::string("korvo: unexpected argument ''\n") + kRefusal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    ScratchDir folder;
    std::vector<std::string> argv = {KORVO_BINARY};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    Ran r = RunKorvo(argv, folder.Path());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.substr(0, c.out_start.size()), c.out_start) << r.out;
    if (c.out_start.empty()) {
      EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(Left(folder.Path()), std::vector<std::string>{});
  }
}

// The help is the whole of it and ends with the pointer to the manual page; an answer that
// cannot be written is said, with exit code 1, and still leaves nothing.
TEST(KorvoCommandLineTest, HelpPointsToTheManualPageAndAFullOutputIsSaid) {
  ScratchDir folder;
  Ran help = RunKorvo({KORVO_BINARY, "--help"}, folder.Path());
  ASSERT_EQ(help.status, 0);
  std::vector<std::string> lines = TextLines(help.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "The whole of it is in the manual page korvo(1): man korvo.");
  EXPECT_NE(help.out.find("korvoNNN.txt"), std::string::npos) << "the help says where the log goes";
  for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;

  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full cannot be written here";
  for (const char* word : {"--help", "--version"}) {
    Ran full = RunKorvo({KORVO_BINARY, word}, folder.Path(), "/dev/full");
    EXPECT_EQ(full.status, 1) << word;
    EXPECT_EQ(full.err, "korvo: write error: No space left on device\n") << word;
  }
  EXPECT_EQ(Left(folder.Path()), std::vector<std::string>{});
}

// "--" ends the options and leaves none: the plain run, with its log, in a mount namespace
// that hides the machine's discs (scripts/with-discs.sh with no image).
TEST(KorvoCommandLineTest, DoubleDashAloneIsThePlainRun) {
  if (geteuid() != 0) GTEST_SKIP() << "a private mount namespace needs root";
  ScratchDir folder;
  Ran r = RunKorvo({std::string(KORVO_SOURCE_DIR) + "/scripts/with-discs.sh", "--", KORVO_BINARY, "--"}, folder.Path());
  if (r.status != 0 && r.err.find("unshare") != std::string::npos) GTEST_SKIP() << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Left(folder.Path()), std::vector<std::string>{"korvo001.txt"});
  EXPECT_EQ(ReadAll(folder / "korvo001.txt").rfind("Korvo v0.39", 0), 0u);
  EXPECT_NE(r.out.find("log saved to \"korvo001.txt\""), std::string::npos) << r.out;
}

}  // namespace
}  // namespace korvo
