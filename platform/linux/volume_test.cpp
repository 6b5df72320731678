#include "platform/linux/volume.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>

#include "testing/linux/staged_machine.h"

namespace korvo::linux_pc {
namespace {

using testing::ScratchDir;
using testing::WriteFile;

TEST(ReadVolume, ReadsIdentifierAndAbstractOfAnImage) {
  if (!testing::HaveProgram("genisoimage")) GTEST_SKIP() << "genisoimage is not installed";
  ScratchDir scratch;
  std::string iso = scratch / "disc.iso";
  ASSERT_TRUE(testing::MakeIso(scratch, iso));
  VolumeInfo v{};
  ASSERT_TRUE(ReadVolume(iso, v));
  EXPECT_EQ(v.VolumeId, "KORVOTEST");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(v.Abstract), 37), testing::ExpectedAbstract());
}

TEST(ReadVolume, FailsWithoutTouchingTheResult) {
  ScratchDir scratch;
  std::string good = std::string(16 * 2048, '\0') + "\x01" "CD001" "\x01";
  good.resize(17 * 2048, ' ');
  std::string wrong_type = good;
  wrong_type[16 * 2048] = 2;
  WriteFile(scratch / "short", good.substr(0, 16 * 2048 + 100));
  WriteFile(scratch / "zeros", std::string(17 * 2048, '\0'));
  WriteFile(scratch / "wrong-type", wrong_type);
  WriteFile(scratch / "good", good);
  ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(scratch / "folder");

  struct Case {
    std::string name;
    bool ok;
  } cases[] = {
      {"", false},
      {"missing", false},
      {"short", false},       // the sector is cut off
      {"zeros", false},       // no "CD001"
      {"wrong-type", false},  // a supplementary descriptor, not the primary one
      {"fifo", false},        // must neither block nor be read
      {"folder", false},
      {"good", true},         // the same bytes, whole, do pass
  };
  for (const Case& c : cases) {
    VolumeInfo v{};
    v.VolumeId = "untouched";
    std::memset(v.Abstract, 0xEE, sizeof(v.Abstract));
    std::string path = c.name.empty() ? "" : scratch / c.name;
    EXPECT_EQ(ReadVolume(path, v), c.ok) << c.name;
    if (c.ok) continue;
    EXPECT_EQ(v.VolumeId, "untouched") << c.name;
    EXPECT_EQ(v.Abstract[0], 0xEE) << c.name;
  }
}

// udev's by-label link names the label with its unsafe bytes as \xNN; the link is taken only
// when it leads to the device itself.
TEST(ReadUdevLabel, NameOfTheLinkThatLeadsToTheDevice) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make block device nodes";
  ScratchDir scratch;
  const std::string dev = scratch / "dev";
  const std::string links = dev + "/disk/by-label/";
  std::filesystem::create_directories(links);
  ASSERT_EQ(mknod((dev + "/sr0").c_str(), S_IFBLK | 0600, makedev(11, 0)), 0);
  ASSERT_EQ(mknod((dev + "/sr1").c_str(), S_IFBLK | 0600, makedev(11, 1)), 0);
  ASSERT_EQ(mknod((dev + "/sr2").c_str(), S_IFBLK | 0600, makedev(11, 2)), 0);
  std::filesystem::create_symlink("../../sr0", links + "KORVO\\x20DISC\\x2f1");
  std::filesystem::create_symlink("../../sr1", links + "OTHER");
  std::filesystem::create_symlink("../../gone", links + "DANGLING");
  struct Case {
    std::string device;
    bool found;
    std::string label;
  } cases[] = {
      {dev + "/sr0", true, "KORVO DISC/1"},
      {dev + "/sr1", true, "OTHER"},
      {dev + "/sr2", false, ""},         // no link leads to it
      {dev + "/missing", false, ""},     // no device
      {dev + "/disk", false, ""},        // not a block device
  };
  for (const Case& c : cases) {
    std::string label;
    EXPECT_EQ(ReadUdevLabel(c.device, label), c.found) << c.device;
    EXPECT_EQ(label, c.label) << c.device;
  }
}

}  // namespace
}  // namespace korvo::linux_pc
