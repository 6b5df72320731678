// The real korvo binary against a disc image mounted with fuseiso.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/linux/mountinfo.h"
#include "platform/linux/staged_machine.h"
#include "platform/linux/units.h"

namespace korvo::linux_pc {
namespace {

using testing::RunQuiet;
using testing::ScratchDir;

// Reads to the end of the stream without asking for a size, because files in /proc report a length
// of 0. A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the mount table afresh on each call, so it can be polled while a mount comes or goes.
bool Mounted(const std::string& dir) {
  for (const MountEntry& m : ParseMountInfo(ReadAll("/proc/self/mountinfo")))
    if (m.MountPoint == dir) return true;
  return false;
}

void Sleep(long ms) {
  // nanosleep wants less than a second in its nanoseconds: 1,500 ms becomes 1 s and 500,000,000
  // ns.
  struct timespec ts {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

// Unmounts on every way out of the test, a failed assertion included.
class FuseMount {
 public:
  explicit FuseMount(std::string dir) : dir_(std::move(dir)) {}
  ~FuseMount() {
    // A mount still in use refuses to go, so this tries for about five seconds, 50 times 100 ms,
    // before the lazy unmount below detaches it regardless.
    for (int tries = 0; tries < 50 && Mounted(dir_); ++tries) {
      if (RunQuiet({"fusermount", "-u", dir_}) != 0) Sleep(100);
    }
    if (Mounted(dir_)) RunQuiet({"fusermount", "-u", "-z", dir_});
  }
  FuseMount(const FuseMount&) = delete;
  FuseMount& operator=(const FuseMount&) = delete;

 private:
  std::string dir_;
};

// Runs korvo in folder with no input and its screen to a file; false on a hang or a crash.
bool RunKorvo(const std::string& folder) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open((folder + "/screen.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit and not exit, so that the child does not run the test program's exit handlers or flush
    // its copied buffers.
    if (in < 0 || out < 0 || chdir(folder.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execl(KORVO_BINARY, KORVO_BINARY, static_cast<char*>(nullptr));
    // Reached only when execl fails; the parent sees a nonzero status and returns false.
    _exit(127);
  }
  int status = 0;
  for (int waited = 0; waited < 3000; ++waited) {  // 300 s
    // With WNOHANG a child still running gives 0 and the wait goes on.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    Sleep(100);
  }
  kill(pid, SIGKILL);
  // Collects the killed child, which would otherwise stay as a zombie.
  waitpid(pid, &status, 0);
  return false;
}

// Every text, in this order, somewhere in log.
void ExpectInOrder(const std::string& log, const std::vector<std::string>& texts) {
  size_t at = 0;
  for (const std::string& t : texts) {
    size_t found = log.find(t, at);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: \"" << t << "\"\nlog:\n" << log;
    // Goes on behind the match, so two expected texts cannot be met by the same bytes.
    at = found + t.size();
  }
}

TEST(DetectEndToEnd, FuseisoImageIsUnitWithItsAbstract) {
  for (const char* tool : {"fuseiso", "fusermount", "genisoimage"})
    if (!testing::HaveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
  // Opening the device also shows that this user may use it, which its mere presence would not.
  int fuse = open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fuse < 0) GTEST_SKIP() << "/dev/fuse cannot be used here";
  close(fuse);

  ScratchDir scratch;
  ASSERT_FALSE(scratch.Path().empty());
  std::string image = scratch / "disc.iso";
  std::string dir = scratch / "mnt";
  std::string run = scratch / "run";
  ASSERT_TRUE(testing::MakeIso(scratch, image));
  std::filesystem::create_directories(dir);
  std::filesystem::create_directories(run);

  // Counted before the mount, to know later whether this image is the only unit.
  size_t others = UnitTable("/proc", "/sys", "/dev").Units().size();
  // Made before the mount, so a failure right after it is covered, and after scratch, so it is
  // destroyed first and unmounts before scratch goes.
  FuseMount guard(dir);
  ASSERT_EQ(RunQuiet({"fuseiso", "-n", image, dir, "-o", "fsname=" + image + ",subtype=fuseiso"}), 0);
  // Allows about five seconds for the mount to show up in the table.
  for (int i = 0; i < 50 && !Mounted(dir); ++i) Sleep(100);
  ASSERT_TRUE(Mounted(dir));

  // Other tests may have discs mounted too: find the letter this image gets.
  UnitTable table("/proc", "/sys", "/dev");
  const LinuxUnit* ours = nullptr;
  for (const LinuxUnit& u : table.Units())
    if (u.MountPoint == dir) ours = &u;
  ASSERT_NE(ours, nullptr);
  EXPECT_EQ(ours->Source, image);
  // Drive counts from 0 for A, so 3 gives D.
  std::string letter(1, static_cast<char>('A' + ours->Drive));
  DriverVersion v = table.Version();

  ASSERT_TRUE(RunKorvo(run)) << ReadAll(run + "/screen.txt");
  std::string log = ReadAll(run + "/korvo001.txt");

  std::string abstract;
  // The bytes are joined as decimal numbers with nothing between them: 65 and 10 become "6510".
  for (unsigned char c : testing::ExpectedAbstract()) abstract += std::to_string(c);
  abstract += std::string(1 + 26, '0');
  std::string tag = "(" + letter + ":\\)";
  std::vector<std::string> expected;
  // The device count and the list of labels are predictable only when no other disc is mounted,
  // before or after this one.
  if (others == 0 && table.Units().size() == 1) {
    expected.push_back("Found 1 devices");
    expected.push_back("Available labels: D \r\n");
  }
  expected.push_back("Detected device driver v" + std::to_string(v.Major) + "." + std::to_string(v.Minor));
  expected.push_back("Recognized " + tag + " as slave device");
  expected.push_back("Detected " + tag + " as internal unit");
  expected.push_back("Loaded " + tag + " abstract: " + abstract + "\r\n");
  ExpectInOrder(log, expected);
}

}  // namespace
}  // namespace korvo::linux_pc
