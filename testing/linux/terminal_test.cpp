// The screen of the real program without a keyboard, Ctrl-C through a pipe and on a terminal,
// and a status line rewritten on a short terminal in tmux. Whole runs on a pipe and a terminal
// are drawn line by line in run_e2e_test.cpp.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/console.h"
#include "testing/linux/status_drawing.h"
#include "base/types.h"
#include "testing/linux/tmux.h"

namespace korvo::linux_pc {
namespace {

// The run writes korvoNNN.txt into its current folder.
class RunFolder {
 public:
  RunFolder() {
    char path[] = "/tmp/korvo-screen-XXXXXX";
    if (mkdtemp(path) != nullptr) path_ = path;
  }
  ~RunFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

int64_t NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Reads fd into got until wanted appears (empty: until end of input) or ms pass.
bool ReadUntil(int fd, std::string& got, const std::string& wanted, int ms) {
  int64_t deadline = NowMs() + ms;
  while (wanted.empty() || got.find(wanted) == std::string::npos) {
    int64_t left = deadline - NowMs();
    if (left <= 0) return false;
    struct pollfd p {fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char chunk[4096];
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) return wanted.empty() || got.find(wanted) != std::string::npos;
    got.append(chunk, static_cast<size_t>(n));
  }
  return true;
}

// The exit status, or -1 after killing a child that did not end within ms.
int WaitExit(pid_t pid, int ms) {
  int64_t deadline = NowMs() + ms;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (NowMs() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(5000);
  }
  return status;
}

// Other tests mount disc images that the run would take for CD units. In a mount namespace
// of the child's own, made private first so that nothing propagates back, they are detached.
void HideDiscs() {
  if (unshare(CLONE_NEWNS) != 0) return;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
  FILE* table = fopen("/proc/self/mountinfo", "r");
  if (table == nullptr) return;
  std::vector<std::string> points;
  char line[4096];
  while (points.size() < 1000 && fgets(line, sizeof line, table) != nullptr) {
    std::istringstream fields(line);
    std::string field;
    std::vector<std::string> f;
    while (fields >> field) f.push_back(field);
    for (size_t i = 5; i + 1 < f.size(); ++i) {
      if (f[i] != "-") continue;
      const std::string& type = f[i + 1];
      if (type == "iso9660" || type == "udf" || type == "fuse.fuseiso") points.push_back(f[4]);
      break;
    }
  }
  fclose(table);
  for (size_t i = points.size(); i-- > 0;) umount2(points[i].c_str(), MNT_DETACH);
}

enum class Input { kDevNull, kClosed, kPipe };

// A running korvo; one that a failed assertion leaves behind is killed.
struct Child {
  pid_t pid = -1;
  int out = -1;    // read end of its standard output
  int input = -1;  // write end of its standard input, for kPipe

  ~Child() {
    if (pid > 0) WaitExit(pid, 0);
    if (out >= 0) close(out);
    if (input >= 0) close(input);
  }
  int Wait(int ms) {
    int status = WaitExit(pid, ms);
    pid = -1;
    return status;
  }
};

void StartKorvo(Child& child, const std::string& folder, Input input) {
  int out[2];
  int in[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0) return;
  if (input == Input::kPipe && pipe2(in, O_CLOEXEC) != 0) return;
  child.pid = fork();
  if (child.pid == 0) {
    HideDiscs();
    if (chdir(folder.c_str()) != 0) _exit(120);
    dup2(out[1], 1);
    if (input == Input::kDevNull) {
      int null_fd = open("/dev/null", O_RDONLY);
      dup2(null_fd, 0);
    } else if (input == Input::kClosed) {
      close(0);
    } else {
      dup2(in[0], 0);
    }
    execl(KORVO_BINARY, KORVO_BINARY, static_cast<char*>(nullptr));
    _exit(121);
  }
  close(out[1]);
  child.out = out[0];
  if (in[0] >= 0) {
    close(in[0]);
    child.input = in[1];
  }
}

const char kNoDevice[] = "devices: \"0\"";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

TEST(KorvoScreen, EndsAtOnceWithoutKeyboard) {
  for (Input input : {Input::kDevNull, Input::kClosed}) {
    RunFolder folder;
    int64_t start = NowMs();
    Child child;
    StartKorvo(child, folder.Path(), input);
    ASSERT_GT(child.pid, 0);
    std::string out;
    ReadUntil(child.out, out, "", 5000);
    int status = child.Wait(5000);
    ASSERT_NE(status, -1) << "hung waiting for Enter";
    if (out.find(kNoDevice) == std::string::npos) GTEST_SKIP() << "this machine shows a CD unit";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(NowMs() - start, 5000);
    EXPECT_NE(out.find("press enter\n\n\n"), std::string::npos) << out;
  }
}

TEST(KorvoScreen, CtrlCWhileWaitingForEnterOnAPipe) {
  RunFolder folder;
  Child child;
  StartKorvo(child, folder.Path(), Input::kPipe);
  ASSERT_GT(child.pid, 0);
  std::string out;
  if (!ReadUntil(child.out, out, "press enter\n\n\n", 10000) &&
      out.find(kNoDevice) == std::string::npos) {
    GTEST_SKIP() << "this machine shows a CD unit";
  }
  ASSERT_NE(out.find("press enter\n\n\n"), std::string::npos) << out;
  usleep(100000);
  kill(child.pid, SIGINT);
  ReadUntil(child.out, out, "", 5000);
  int status = child.Wait(5000);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out.substr(out.size() - 3), "^C\n");
}

TEST(KorvoScreen, CtrlCOnATerminalRestoresItsColours) {
  RunFolder folder;
  int master = -1;
  struct winsize size {40, 100, 0, 0};
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    HideDiscs();
    if (chdir(folder.Path().c_str()) != 0) _exit(120);
    execl(KORVO_BINARY, KORVO_BINARY, static_cast<char*>(nullptr));
    _exit(121);
  }
  Child child;
  child.pid = pid;
  child.out = master;
  std::string out;
  if (!ReadUntil(master, out, "press enter\x1b", 10000) &&
      out.find(kNoDevice) == std::string::npos) {
    GTEST_SKIP() << "this machine shows a CD unit";
  }
  ASSERT_NE(out.find("press enter\x1b"), std::string::npos) << out;
  ReadUntil(master, out, "\n\n\n", 300);  // never comes: the terminal turns \n into \r\n
  kill(pid, SIGINT);
  ReadUntil(master, out, "", 5000);  // ends with EIO once the child is gone
  int status = child.Wait(5000);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  EXPECT_EQ(out.rfind("\x1b[H\x1b[2J", 0), 0u) << "the screen is cleared first";
  size_t prompt = out.find("press enter");
  ASSERT_NE(prompt, std::string::npos);
  std::string tail = out.substr(prompt);
  EXPECT_NE(tail.find("^C\r"), std::string::npos) << tail;
  ASSERT_GE(tail.size(), 4u);
  EXPECT_EQ(tail.substr(tail.size() - 4), "\x1b[0m");
}

// --- Drawn by tmux, a terminal that keeps a screen we can read back.

using testing::Tmux;

TEST(KorvoScreen, RewriteLeavesTheOldTailOnAScrolledShortTerminal) {
  if (!Tmux::Present()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  // Ten rows only: the console's 25 rows scroll past the terminal's height.
  ASSERT_TRUE(tmux.Start(100, 10, "/", "sleep 60"));
  std::string tty = tmux.Ask("#{pane_tty}");
  int fd = open(tty.c_str(), O_WRONLY | O_NOCTTY);
  ASSERT_GE(fd, 0) << tty;
  {
    LinuxConsole con(-1, fd);
    con.Clear();
    for (int i = 1; i <= 15; ++i) {
      con.Write(Text("row ").AppendNumber(static_cast<uint32_t>(i)));
      con.EndRow();
    }
    testing::DrawStatus(con, "12:00:00.00 ", "performing 50%", colour::kRed);
    con.MoveCursor(1, 16);
    testing::DrawStatus(con, "12:00:00.10 ", "done", colour::kWhite);
    con.MoveCursor(1, 15);
    con.WriteChar('X');
    con.MoveCursor(17, 16);
  }
  close(fd);
  ASSERT_TRUE(tmux.WaitFor("Xow 15", 5000)) << tmux.Capture(false);
  std::vector<std::string> rows = Lines(tmux.Capture(false));
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[7], "row 14");
  EXPECT_EQ(rows[8], "Xow 15");
  EXPECT_EQ(rows[9], "12:00:00.10 done\xe2\x96\x88rming 50%\xe2\x96\x88");
  EXPECT_EQ(tmux.Ask("#{cursor_x} #{cursor_y}"), "16 9");
}

}  // namespace
}  // namespace korvo::linux_pc
