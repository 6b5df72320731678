// Linux tests: the real program run against a staged or mounted medium in a private mount
// namespace, traced, with a sentinel folder beside the medium that nothing may reach.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "testing/linux/fuse_mount.h"
#include "testing/linux/staged_machine.h"

namespace korvo::linux_pc::testing {

inline int64_t NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

inline void SleepMs(long ms) {
  struct timespec ts {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

inline bool Present(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

inline bool Executable(const char* path) { return access(path, X_OK) == 0; }

// A shell command's exit status, its output silenced; -1 when it did not end by itself.
inline int RunQuietly(const std::string& command) {
  int status = system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// FNV-1a over a file's bytes; enough to see that a file changed.
inline uint64_t Digest(const std::string& path) {
  uint64_t h = 1469598103934665603ull;
  std::ifstream in(path, std::ios::binary);
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      h ^= static_cast<unsigned char>(chunk[i]);
      h *= 1099511628211ull;
    }
  }
  return h;
}

// A scratch folder laid out as base/root (the medium), base/sentinel (beside it, what no
// name on the medium may reach) and base/run (the current folder). Removed with all it holds;
// remove_all never follows the links staged here, and root passes the locked folders.
class Stage {
 public:
  static constexpr size_t kBaitSize = 1 << 20;

  Stage() {
    char form[] = "/tmp/korvo-hostile-XXXXXX";
    if (mkdtemp(form) == nullptr) return;
    base_ = form;
    chmod(base_.c_str(), 0755);  // so that a run as nobody reaches the medium
    for (const char* sub : {"root", "sentinel", "run"}) mkdir((base_ + "/" + sub).c_str(), 0755);
    std::ofstream(Sentinel() + "/bait.bin", std::ios::binary) << std::string(kBaitSize, 'B');
    std::ofstream(Sentinel() + "/note.txt", std::ios::binary) << "outside the medium\n";
    mkfifo((Sentinel() + "/fifo").c_str(), 0644);
  }
  ~Stage() {
    std::error_code ignored;
    if (!base_.empty()) std::filesystem::remove_all(base_, ignored);
  }
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  bool Ok() const { return !base_.empty(); }
  const std::string& Base() const { return base_; }
  std::string Root() const { return base_ + "/root"; }
  std::string Sentinel() const { return base_ + "/sentinel"; }
  std::string Run() const { return base_ + "/run"; }
  std::string At(const std::string& rel) const { return Root() + "/" + rel; }

  void Folder(const std::string& rel) { std::filesystem::create_directories(At(rel)); }
  void File(const std::string& rel, size_t size) {
    Parent(rel);
    std::ofstream(At(rel), std::ios::binary) << std::string(size, 'm');
  }
  // No blocks are written: a 4 GiB file costs nothing.
  void Sparse(const std::string& rel, off_t size) {
    Parent(rel);
    int fd = open(At(rel).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (ftruncate(fd, size) != 0) perror("ftruncate");
    close(fd);
  }
  void Link(const std::string& rel, const std::string& target) {
    Parent(rel);
    if (symlink(target.c_str(), At(rel).c_str()) != 0) perror("symlink");
  }
  void Fifo(const std::string& rel) { mkfifo(At(rel).c_str(), 0644); }
  void Node(const std::string& rel, mode_t kind, unsigned major, unsigned minor) {
    if (mknod(At(rel).c_str(), kind | 0644, makedev(major, minor)) != 0) perror("mknod");
  }
  void Socket(const std::string& rel) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::string path = At(rel);
    if (fd < 0 || path.size() >= sizeof address.sun_path) return;
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) perror("bind");
    close(fd);
  }
  void Mode(const std::string& rel, mode_t mode) { chmod(At(rel).c_str(), mode); }

 private:
  void Parent(const std::string& rel) {
    std::filesystem::create_directories(std::filesystem::path(At(rel)).parent_path());
  }

  std::string base_;
};

// What a folder holds, one sorted line per entry: name, type and mode, size, mtime and, for
// files up to 4 MiB, a digest. Atimes are left out: reading the medium is allowed.
inline std::string Listing(const std::string& dir) {
  std::vector<std::string> lines;
  std::error_code e;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, e);
       !e && it != std::filesystem::recursive_directory_iterator(); it.increment(e)) {
    std::string path = it->path().string();
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    std::ostringstream line;
    line << path.substr(dir.size()) << " " << std::oct << st.st_mode << std::dec << " " << st.st_size
         << " " << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec;
    if (S_ISLNK(st.st_mode)) line << " -> " << std::filesystem::read_symlink(path, e).string();
    if (S_ISREG(st.st_mode) && st.st_size <= (4 << 20)) line << " " << Digest(path);
    lines.push_back(line.str());
  }
  std::sort(lines.begin(), lines.end());
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

// The sentinel's files and the folder itself get an atime far in the past, below their
// ctime, so that on relatime any read of them moves it. Set after the listing, which reads.
inline void AgeAtimes(const std::string& sentinel) {
  const struct timespec times[2] = {{978307200, 0}, {0, UTIME_OMIT}};  // 2001-01-01
  for (const char* name : {"bait.bin", "note.txt", "fifo", ""}) {
    std::string path = sentinel + (*name ? "/" : "") + name;
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
}

// The atimes, looked at by name so that looking does not move the folder's own.
inline std::string Atimes(const std::string& sentinel) {
  std::string all;
  for (const char* name : {"bait.bin", "note.txt", "fifo", ""}) {
    std::string path = sentinel + (*name ? "/" : "") + name;
    struct stat st {};
    lstat(path.c_str(), &st);
    all += std::string(*name ? name : ".") + " " + std::to_string(st.st_atim.tv_sec) + "\n";
  }
  return all;
}

// How a run is started inside its namespace.
struct Launch {
  std::string medium;                // mount point that the fake mountinfo names as the unit
  std::string source;                // its source (an image, or a path that does not exist)
  std::vector<std::string> setup;    // shell lines before the run, inside the namespace
  std::vector<std::string> after;    // shell lines after it, before the namespace goes
  bool nobody = false;               // run as the unprivileged user
  bool close_stdin = false;          // fd 0 closed instead of /dev/null
  bool pty = false;                  // on a pseudo-terminal, which is also standard input
  bool trace = true;                 // under strace, for the list of opened paths
  long delay_openat2_us = 0;         // a slow drive: each lookup on the medium waits
  unsigned short columns = 100;      // the pseudo-terminal's width
  std::string strace_args;           // more for the tracer, e.g. a fault to inject (-P narrows the trace)
  std::string traced_more;           // calls traced beside the usual ones, e.g. ",write"
  std::string prefix;                // a program the run is started through, e.g. "nohup"
};

// What a fuseiso mount needs; false where any of it is missing.
inline bool HaveFuse() {
  for (const char* tool : {"fuseiso", "fusermount", "genisoimage", "nsenter", "mountpoint"})
    if (RunQuietly("command -v " + std::string(tool) + " >/dev/null") != 0) return false;
  int fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// An ISO image of the stage's root (base/disc.iso), mounted by fuseiso in the run's namespace at
// base/mnt. fuseiso stays in the foreground, in the run's process group, so that it dies with
// it; its pid is in base/mounter.pid.
inline Launch FuseLaunch(const Stage& stage) {
  std::string image = stage.Base() + "/disc.iso";
  std::string mount = stage.Base() + "/mnt";
  std::filesystem::create_directories(mount);
  Launch l;
  if (RunQuietly("genisoimage -quiet -R -V HOSTILE -o " + Quote(image) + " " + Quote(stage.Root())) != 0) return l;
  l.medium = mount;
  l.source = image;
  l.setup = {Quote(FuseMount::Helper()) + " --foreground " + Quote(image) + " " + Quote(mount) + " >/dev/null 2>&1 &",
             "echo $! > " + Quote(stage.Base() + "/mounter.pid"),
             "i=0; until mountpoint -q " + Quote(mount) + "; do i=$((i+1)); [ $i -gt 200 ] && exit 99; sleep 0.05; done"};
  l.after = {Quote(FuseMount::Helper()) + " --unmount " + Quote(mount) + " 2>/dev/null", "kill $(cat " +
                 Quote(stage.Base() + "/mounter.pid") + ") 2>/dev/null", "wait"};
  return l;
}

// Syscalls that open or change names; the rest of the run stays untraced and at full speed.
inline const char* TracedCalls() {
  return "execve,open,openat,openat2,creat,truncate,unlink,unlinkat,rename,renameat,renameat2,"
         "mkdir,mkdirat,rmdir,symlink,symlinkat,link,linkat,chmod,fchmodat,chown,lchown,"
         "fchownat,mknod,mknodat,utimensat,utimes";
}

// One run of the real binary: unshare gives it a mount namespace of its own, where a fake
// mountinfo is bound over its /proc/PID/mountinfo, so that exactly the given folder is its
// CD unit and the host's mounts stay as they are. Killed with its whole group on the way out.
class KorvoRun {
 public:
  KorvoRun(const Stage& stage, const Launch& launch) : stage_(stage) {
    const std::string base = stage.Base();
    std::ofstream(base + "/mountinfo") << "36 25 0:4242 / " << launch.medium
                                       << " ro,relatime - fuse.fuseiso " << launch.source << " ro\n";
    std::ofstream inner(base + "/inner.sh");
    inner << "echo $$ > " << Quote(base + "/korvo.pid") << "\n"
          << "mount --bind " << Quote(base + "/mountinfo") << " /proc/$$/mountinfo || exit 125\n"
          << "cd " << Quote(stage.Run()) << " || exit 124\n"
          << "exec " << (launch.nobody ? "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups " : "")
          << (launch.prefix.empty() ? "" : launch.prefix + " ") << KORVO_BINARY << (launch.close_stdin ? " 0<&-" : "")
          << "\n";
    inner.close();
    std::ofstream outer(base + "/outer.sh");
    outer << "base=" << Quote(base) << "\n";
    for (const std::string& line : launch.setup) outer << line << "\n";
    outer << "status=0\n";
    if (launch.trace) {
      // A sanitized build's leak check cannot run under ptrace and would fail the run.
      outer << "export ASAN_OPTIONS=detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}\n";
      outer << "strace -f --seccomp-bpf -qq -y -o " << Quote(TracePath()) << " -e trace=" << TracedCalls()
            << launch.traced_more;
      if (launch.delay_openat2_us > 0) outer << " -e inject=openat2:delay_enter=" << launch.delay_openat2_us;
      if (!launch.strace_args.empty()) outer << " " << launch.strace_args;
      outer << " -- ";
    }
    outer << "sh " << Quote(base + "/inner.sh") << " || status=$?\n";
    for (const std::string& line : launch.after) outer << line << "\n";
    outer << "exit $status\n";
    outer.close();

    std::string screen = base + "/screen.txt";
    if (launch.pty) {
      struct winsize size {40, launch.columns, 0, 0};
      top_ = forkpty(&master_, nullptr, nullptr, &size);
    } else {
      top_ = fork();
    }
    if (top_ == 0) {
      if (!launch.pty) {
        setpgid(0, 0);
        int in = open("/dev/null", O_RDONLY);
        int out = open(screen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
      }
      execl("/usr/bin/unshare", "unshare", "--mount", "--propagation", "private", "sh",
            (base + "/outer.sh").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Also here, so that a kill of the group cannot come before the child has made it.
    if (top_ > 0 && !launch.pty) setpgid(top_, top_);
  }
  ~KorvoRun() {
    if (top_ > 0) {
      kill(-top_, SIGKILL);
      waitpid(top_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  KorvoRun(const KorvoRun&) = delete;
  KorvoRun& operator=(const KorvoRun&) = delete;

  bool Started() const { return top_ > 0; }
  std::string TracePath() const { return stage_.Base() + "/trace.txt"; }

  // What the run showed so far: the output file, or what the terminal got.
  const std::string& Screen() {
    Pump(0);
    if (master_ < 0) screen_ = ReadAll(stage_.Base() + "/screen.txt");
    return screen_;
  }

  bool WaitScreen(const std::string& text, int ms) {
    int64_t deadline = NowMs() + ms;
    while (Screen().find(text) == std::string::npos) {
      if (NowMs() > deadline || Ended()) return Screen().find(text) != std::string::npos;
      Pump(10);
      if (master_ < 0) SleepMs(10);
    }
    return true;
  }

  // On the pseudo-terminal: keys typed, and a change of its width (the kernel tells the run).
  void Type(const std::string& keys) {
    if (master_ >= 0 && write(master_, keys.data(), keys.size()) < 0) perror("write");
  }
  void Resize(unsigned short columns) {
    struct winsize size {40, columns, 0, 0};
    if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &size);
  }
  // The terminal's echo of control keys turned on, as a shell does when a job stops and it
  // takes the terminal back (the settings asked of the master are the terminal's own).
  void EchoControlKeys() {
    struct termios t {};
    if (master_ >= 0 && tcgetattr(master_, &t) == 0) {
      t.c_lflag |= ECHOCTL;
      tcsetattr(master_, TCSANOW, &t);
    }
  }

  // Whether the run ended within ms, the terminal drained meanwhile.
  bool EndsWithin(int ms) {
    int64_t deadline = NowMs() + ms;
    while (!Ended()) {
      if (NowMs() > deadline) return false;
      Pump(10);
      if (master_ < 0) SleepMs(10);
    }
    return true;
  }

  // The program's own process, once the inner script has named it.
  pid_t KorvoPid() {
    for (int i = 0; i < 500; ++i) {
      std::string text = ReadAll(stage_.Base() + "/korvo.pid");
      if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::stol(text));
      SleepMs(10);
    }
    return -1;
  }

  // The run's exit code; -1 when it had to be killed after ms, -2 when a signal ended it.
  int Finish(int ms) {
    int64_t deadline = NowMs() + ms;
    while (!Ended()) {
      if (NowMs() > deadline) {
        kill(-top_, SIGKILL);
        waitpid(top_, nullptr, 0);
        top_ = -1;
        return -1;
      }
      Pump(20);
      if (master_ < 0) SleepMs(20);
    }
    Pump(200);
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -2;
  }

 private:
  bool Ended() {
    if (top_ <= 0) return true;
    if (waitpid(top_, &status_, WNOHANG) != top_) return false;
    top_ = -1;
    return true;
  }

  // Keeps the terminal drained, so that the run never blocks on a full one.
  void Pump(int ms) {
    if (master_ < 0) return;
    int64_t deadline = NowMs() + ms;
    for (;;) {
      struct pollfd p {master_, POLLIN, 0};
      int left = static_cast<int>(std::max<int64_t>(0, deadline - NowMs()));
      if (poll(&p, 1, left) <= 0) return;
      char chunk[4096];
      ssize_t n = read(master_, chunk, sizeof chunk);
      if (n <= 0) return;  // EIO once the last holder of the terminal has gone
      screen_.append(chunk, static_cast<size_t>(n));
    }
  }

  const Stage& stage_;
  pid_t top_ = -1;
  int master_ = -1;
  int status_ = 0;
  std::string screen_;
};

// The places a run may open: the medium, the current folder, the kernel's tables and devices,
// the dynamic loader's and the clock's files, and the medium's source image.
struct Allowed {
  std::vector<std::string> Reads;
  std::string Run;
};

inline bool Below(const std::string& path, const std::string& place) {
  if (place.empty()) return false;
  if (path == place) return true;
  return path.size() > place.size() && path.compare(0, place.size(), place) == 0 &&
         (place.back() == '/' || path[place.size()] == '/');
}

inline bool BelowAny(const std::string& path, const std::vector<std::string>& places) {
  return std::any_of(places.begin(), places.end(), [&](const std::string& p) { return Below(path, p); });
}

// Every traced call of the program's process that left the allowed places, or changed a name
// other than the scratch file's: empty when the run stayed where it belongs. strace -y shows
// the path each opened descriptor really reached, after every link and mount.
inline std::vector<std::string> Strays(const std::string& trace, pid_t pid, const Allowed& allowed) {
  std::vector<std::string> strays;
  std::istringstream lines(trace);
  std::string line;
  const std::string me = std::to_string(pid);
  bool running = false;
  size_t seen = 0;
  while (std::getline(lines, line)) {
    // strace pads the pid column to the widest pid it has seen.
    size_t digits = line.find_first_not_of("0123456789");
    if (digits == std::string::npos || line.compare(0, digits, me) != 0 || digits != me.size()) continue;
    size_t start = line.find_first_not_of(' ', digits);
    if (start == std::string::npos) continue;
    std::string call = line.substr(start);
    if (call.compare(0, 3, "---") == 0 || call.compare(0, 3, "+++") == 0) continue;  // signals, exit
    std::string name = call.substr(0, call.find('('));
    if (!running) {
      running = name == "execve" && call.find(std::string("execve(\"") + KORVO_BINARY + "\"") == 0 &&
                call.size() > 4 && call.compare(call.size() - 4, 4, " = 0") == 0;
      continue;
    }
    ++seen;
    size_t result_at = call.rfind(") = ");
    std::string result = result_at == std::string::npos ? "" : call.substr(result_at + 4);
    bool ok = !result.empty() && result[0] >= '0' && result[0] <= '9';
    if (name == "open" || name == "openat" || name == "openat2" || name == "creat") {
      bool writes = name == "creat" || call.find("O_WRONLY") != std::string::npos ||
                    call.find("O_RDWR") != std::string::npos || call.find("O_CREAT") != std::string::npos ||
                    call.find("O_TRUNC") != std::string::npos;
      if (ok) {
        size_t lt = result.find('<');
        size_t gt = result.rfind('>');
        std::string path = lt == std::string::npos || gt == std::string::npos || gt < lt
                               ? "" : result.substr(lt + 1, gt - lt - 1);
        // /dev/null is the product's own stand-in for a closed standard descriptor.
        bool fine = writes ? Below(path, allowed.Run) || path == "/dev/null" : BelowAny(path, allowed.Reads);
        if (!fine) strays.push_back(line);
      } else if (writes) {
        std::string here = "AT_FDCWD<" + allowed.Run + ">, \"";
        size_t at = call.find(here);
        size_t end = at == std::string::npos ? at : call.find('"', at + here.size());
        if (end == std::string::npos ||
            call.substr(at + here.size(), end - at - here.size()).find('/') != std::string::npos)
          strays.push_back(line);
      }
    } else if (name == "unlink" || name == "unlinkat") {
      if (call.find("unlink(\"korvo\")") != 0 &&
          call.find("unlinkat(AT_FDCWD<" + allowed.Run + ">, \"korvo\", 0)") != 0)
        strays.push_back(line);
    } else {
      strays.push_back(line);
    }
  }
  if (!running) strays.push_back("the trace never shows the program start");
  if (running && seen == 0) strays.push_back("the trace shows nothing of the run");
  return strays;
}

// The first lines, enough to see what went wrong.
inline std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (size_t i = 0; i < lines.size() && i < 20; ++i) all += lines[i] + "\n";
  if (lines.size() > 20) all += "... " + std::to_string(lines.size() - 20) + " more\n";
  return all;
}

inline size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The result line of each benchmark for unit D:, as the log holds them.
inline constexpr const char* kResultPrefixes[] = {
    "Reading, unit D:\\ : ", "Random reading, unit D:\\ : ", "Random access, unit D:\\ : ",
    "Transfer, unit D:\\ : "};

}  // namespace korvo::linux_pc::testing
