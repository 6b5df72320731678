// The real korvo binary against a disc image mounted with fuseiso.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>

#include "platform/linux/mountinfo.h"
#include "platform/linux/units.h"
#include "testing/linux/fuse_mount.h"
#include "testing/linux/staged_machine.h"

namespace korvo::linux_pc {
namespace {

using testing::ReadAll;
using testing::RunQuiet;
using testing::ScratchDir;

void Sleep(long ms) {
  struct timespec ts {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

constexpr int kNoPrivateMounts = 125;

// Other tests may mount discs at the same moment. In a mount namespace of its own, with
// propagation cut first so that nothing reaches the host, korvo sees only ours.
bool HideOtherDiscs(const std::string& ours) {
  if (unshare(CLONE_NEWNS) != 0) return false;
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  for (const MountEntry& m : ParseMountInfo(ReadAll("/proc/self/mountinfo"))) {
    bool disc = m.Type == "iso9660" || m.Type == "udf" || m.Type == "fuse.fuseiso";
    if (disc && m.MountPoint != ours) umount2(m.MountPoint.c_str(), MNT_DETACH);
  }
  return true;
}

// Runs korvo in folder with no input and its screen to a file; its exit status, or -1 on a
// hang or a crash.
int RunKorvo(const std::string& folder, const std::string& ours) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (!HideOtherDiscs(ours)) _exit(kNoPrivateMounts);
    int in = open("/dev/null", O_RDONLY);
    int out = open((folder + "/screen.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || chdir(folder.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execl(KORVO_BINARY, KORVO_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  for (int waited = 0; waited < 3000; ++waited) {  // 300 s
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    Sleep(100);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// Every text, in this order, somewhere in log.
void ExpectInOrder(const std::string& log, const std::vector<std::string>& texts) {
  size_t at = 0;
  for (const std::string& t : texts) {
    size_t found = log.find(t, at);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: \"" << t << "\"\nlog:\n" << log;
    at = found + t.size();
  }
}

TEST(DetectEndToEnd, FuseisoImageIsUnitWithItsAbstract) {
  for (const char* tool : {"fuseiso", "fusermount", "genisoimage"})
    if (!testing::HaveProgram(tool)) GTEST_SKIP() << tool << " is not installed";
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

  // Optical drives come first; ours is the first of the mounted discs.
  UnitTable table("/proc", "/sys", "/dev");
  size_t drives = 0;
  for (const LinuxUnit& u : table.Units()) drives += u.Device.empty() ? 0 : 1;
  DriverVersion v = table.Version();

  testing::FuseMount mounted;
  std::string why;
  ASSERT_TRUE(mounted.Mount(image, dir, why)) << why;

  int status = RunKorvo(run, dir);
  if (status == kNoPrivateMounts) GTEST_SKIP() << "no private mount namespace can be made here";
  ASSERT_EQ(status, 0) << ReadAll(run + "/screen.txt");
  std::string log = ReadAll(run + "/korvo001.txt");

  std::string abstract;
  for (unsigned char c : testing::ExpectedAbstract()) abstract += std::to_string(c);
  abstract += std::string(1 + 26, '0');
  std::string tag = "(" + std::string(1, static_cast<char>('D' + drives)) + ":\\)";
  std::vector<std::string> expected;
  if (drives == 0) {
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
