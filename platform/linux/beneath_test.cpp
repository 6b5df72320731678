/*
 * Opens folders and single names from a staged directory tree, starting at a descriptor of its
 * root, and checks what may be reached and what is refused. Each test runs once per BeneathMode
 * value listed at the end, so both modes must give the same answers. Where an open should succeed,
 * the folder test compares the descriptor with the one a plain path leads to. The mount tests need
 * root, and report a skip where mounting fails.
 */
#include "platform/linux/beneath.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "testing/linux/staged_medium.h"
#include "base/types.h"

namespace korvo::linux_pc {
namespace {

using testing::StagedMedium;

class BeneathTest : public ::testing::TestWithParam<BeneathMode> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(medium_.Ok());
    medium_.StageCommon();
  }
  StagedMedium medium_;
};

TEST_P(BeneathTest, ResolvesOnlyFoldersBelowTheRoot) {
  struct Case {
    std::vector<std::string> parts;
    int expected;
    const char* lands;  // the folder reached, below the root
  } cases[] = {
      {{}, code::kOk, ""},
      {{"BOOT", "ISOLINUX"}, code::kOk, "BOOT/ISOLINUX"},
      {{"a\\b"}, code::kOk, "a\\b"},  // a backslash is a byte of the name
      {{"a", "b"}, code::kOk, "a/b"},
      {{".."}, code::kPathNotFound, nullptr},
      {{"."}, code::kPathNotFound, nullptr},
      {{""}, code::kPathNotFound, nullptr},
      {{"BOOT", "", "ISOLINUX"}, code::kPathNotFound, nullptr},
      {{"BOOT", ".."}, code::kPathNotFound, nullptr},
      {{"BOOT", "..", ".."}, code::kPathNotFound, nullptr},
      {{"../root"}, code::kPathNotFound, nullptr},         // a slash inside one part
      {{"BOOT/ISOLINUX"}, code::kPathNotFound, nullptr},
      {{std::string("BOOT\0x", 6)}, code::kPathNotFound, nullptr},
      {{"link_root"}, code::kPathNotFound, nullptr},       // links are never followed
      {{"link_root", "tmp"}, code::kPathNotFound, nullptr},
      {{"loop1"}, code::kPathNotFound, nullptr},
      {{"up"}, code::kPathNotFound, nullptr},
      {{"BOOT", "readme.txt"}, code::kPathNotFound, nullptr},  // not a folder
      {{"missing"}, code::kPathNotFound, nullptr},
  };
  for (const Case& c : cases) {
    // Brackets make an empty part or a slash inside one visible: BOOT, "", ISOLINUX prints as
    // [BOOT][][ISOLINUX].
    std::string shown;
    for (const std::string& p : c.parts) shown += "[" + p + "]";
    int fd = -1;
    ASSERT_EQ(OpenBeneath(medium_.RootFd(), c.parts, O_RDONLY | O_DIRECTORY, fd, GetParam()),
              c.expected)
        << shown;
    // A refused case has a null lands, which must not reach the string built below.
    if (c.expected != code::kOk) continue;
    struct stat got, want;
    ASSERT_EQ(fstat(fd, &got), 0);
    ASSERT_EQ(stat((medium_.Root() + "/" + c.lands).c_str(), &want), 0) << shown;
    // The inode tells the folders apart where the code alone cannot: "a\b" as one name and "a/b"
    // as two parts both give kOk.
    EXPECT_EQ(got.st_ino, want.st_ino) << shown;
    close(fd);
  }
}

// A mount inside the medium is another file system: not entered, as a link is not.
TEST_P(BeneathTest, DoesNotEnterAMountBelowTheRoot) {
  medium_.Folder("inner");
  if (geteuid() != 0 || mount("korvo-test", medium_.At("inner").c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "mounting a tmpfs needs root";
  // Declared only once the mount stands, so its destructor undoes it however the test ends;
  // MNT_DETACH works even while something still holds the mount open.
  struct Unmount {
    std::string at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{medium_.At("inner")};
  int fd = -1;
  EXPECT_EQ(OpenBeneath(medium_.RootFd(), {"inner"}, O_RDONLY | O_DIRECTORY, fd, GetParam()),
            code::kPathNotFound);
}

// One name in a folder: a link or a mount in its place is refused, a file or FIFO opens.
TEST_P(BeneathTest, OpensOneNameInAFolderWithoutLinksOrMounts) {
  medium_.File("BOOT/mounted_over", "under");
  // Followed from BOOT, the first ".." is the root and the second is already above it.
  medium_.Link("BOOT/to_secret", "../../secret");
  bool mounted = false;
  std::string outside = medium_.Base() + "/outside";
  mkdir(outside.c_str(), 0755);
  // The bind source lies on a tmpfs of its own, because a file bound from the medium's own file
  // system would show the same device number.
  if (geteuid() == 0 && mount("korvo-test", outside.c_str(), "tmpfs", 0, "size=64k") == 0) {
    std::ofstream(outside + "/other") << "another file system";
    mounted = mount((outside + "/other").c_str(), medium_.At("BOOT/mounted_over").c_str(), nullptr,
                    MS_BIND, nullptr) == 0;
  }
  // The bind mount goes first, then the tmpfs it came from. Where neither was made, both calls
  // just fail and the results are ignored.
  struct Unmount {
    std::string over, at;
    ~Unmount() {
      umount2(over.c_str(), MNT_DETACH);
      umount2(at.c_str(), MNT_DETACH);
    }
  } unmount{medium_.At("BOOT/mounted_over"), outside};
  int folder = -1;
  ASSERT_EQ(OpenBeneath(medium_.RootFd(), {"BOOT"}, O_PATH | O_DIRECTORY, folder), code::kOk);
  struct Case {
    const char* name;
    int expected;
  } cases[] = {
      {"readme.txt", code::kOk},
      {"ISOLINUX", code::kOk},
      {"to_secret", code::kPathNotFound},
      {"missing", code::kPathNotFound},
      {"mounted_over", mounted ? code::kPathNotFound : code::kOk},
  };
  for (const Case& c : cases) {
    int fd = -1;
    // Without O_NONBLOCK, opening a FIFO for reading waits for a writer, and the "fifo" check
    // below would hang.
    EXPECT_EQ(OpenInFolder(folder, c.name, O_RDONLY | O_NONBLOCK, fd, GetParam()), c.expected) << c.name;
    if (fd >= 0) close(fd);
  }
  int fd = -1;
  EXPECT_EQ(OpenInFolder(medium_.RootFd(), "fifo", O_RDONLY | O_NONBLOCK, fd, GetParam()), code::kOk);
  if (fd >= 0) close(fd);
  EXPECT_EQ(OpenInFolder(medium_.RootFd(), "up", O_RDONLY | O_NONBLOCK, fd, GetParam()), code::kPathNotFound);
  close(folder);
  // Comes last so that the other names are checked without root too; "mounted_over" was then an
  // ordinary file and expected to open.
  if (!mounted) GTEST_SKIP() << "mounting a tmpfs needs root: the mount over a name was not tried";
}

INSTANTIATE_TEST_SUITE_P(Modes, BeneathTest,
                         ::testing::Values(BeneathMode::kAuto, BeneathMode::kStepwise),
                         [](const auto& info) {
                           // Test names then end in Auto or Stepwise instead of 0 or 1.
                           return info.param == BeneathMode::kAuto ? "Auto" : "Stepwise";
                         });

}  // namespace
}  // namespace korvo::linux_pc
