// Linux: the drive host's files of a kept scan, the image and the map, in a fresh folder.
#include "platform/linux/drive_host.h"

#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/linux/fresh_folder_test.h"

namespace korvo::linux_pc {
namespace {

using testing::FreshFolder;

// The names in the current folder, sorted, each once.
std::string Names() {
  std::string all;
  DIR* d = opendir(".");
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) all += n + " ";
  return all;
}

class KeptFilesTest : public FreshFolder {
 protected:
  LinuxDriveHost host;
  Text why;
};

// An image is never cut: one that is there keeps its bytes and its length when longer, grows
// with a hole when shorter, and takes each write at its offset.
TEST_F(KeptFilesTest, AnImageIsWrittenInPlaceAndNeverCut) {
  Put("long.iso", std::string(10000, 'x'));
  ASSERT_TRUE(host.OpenImage("long.iso", 4096, why)) << why.CStr();
  const uint8_t sector[4] = {'a', 'b', 'c', 'd'};
  ASSERT_TRUE(host.WriteImage(2048, sector, 4, why)) << why.CStr();
  ASSERT_TRUE(host.SyncImage(why)) << why.CStr();
  std::string want(10000, 'x');
  want.replace(2048, 4, "abcd");
  EXPECT_EQ(Bytes("long.iso"), want);

  ASSERT_TRUE(host.OpenImage("new.iso", 3 * 2048, why)) << why.CStr();
  ASSERT_TRUE(host.WriteImage(2048, sector, 4, why));
  std::string made(3 * 2048, '\0');
  made.replace(2048, 4, "abcd");
  EXPECT_EQ(Bytes("new.iso"), made);

  ASSERT_EQ(mkdir("folder", 0755), 0);
  EXPECT_FALSE(host.OpenImage("folder", 2048, why));
  uint64_t length = 0;
  bool absent = false;
  EXPECT_FALSE(host.FileLength("folder", length, absent, why));
  EXPECT_STREQ(why.CStr(), "folder is no regular file");
  EXPECT_TRUE(host.FileLength("none.map", length, absent, why) && absent);
  EXPECT_TRUE(host.FileLength("long.iso", length, absent, why) && !absent && length == 10000);
}

// A map replaces the old one only once it is whole; the old one stays while it is written,
// and no new file is left beside it either way.
TEST_F(KeptFilesTest, AMapIsRenamedOverTheOldOnlyWhenWhole) {
  Put("disc.map", "old\n");
  Sink* out = host.BeginMap("disc.map", why);
  ASSERT_NE(out, nullptr) << why.CStr();
  out->Put("new\n", 4);
  EXPECT_EQ(Bytes("disc.map"), "old\n");
  ASSERT_TRUE(host.FinishMap(why)) << why.CStr();
  EXPECT_EQ(Bytes("disc.map"), "new\n");
  EXPECT_EQ(Names(), "disc.map ");

  // A map whose place is a folder cannot be renamed there: the new file goes again.
  ASSERT_EQ(mkdir("taken", 0755), 0);
  out = host.BeginMap("taken", why);
  ASSERT_NE(out, nullptr) << why.CStr();
  out->Put("x\n", 2);
  EXPECT_FALSE(host.FinishMap(why));
  EXPECT_EQ(std::string(why.CStr()).rfind("cannot write taken: ", 0), 0u) << why.CStr();
  EXPECT_EQ(Names(), "disc.map taken ");
  EXPECT_EQ(host.BeginMap("no/such/folder.map", why), nullptr);
}

}  // namespace
}  // namespace korvo::linux_pc
