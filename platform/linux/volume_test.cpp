#include "platform/linux/volume.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/linux/staged_machine.h"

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

}  // namespace
}  // namespace korvo::linux_pc
