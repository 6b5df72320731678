#include "platform/linux/folder_listing.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "testing/linux/fresh_folder_test.h"

namespace korvo::linux_pc {
namespace {

using FolderListingTest = testing::FreshFolder;

// A listing hands out at most MostEntries entries ("." and ".." aside); a folder that holds
// more ends with a failure of its own after them, never silently as if it had ended.
TEST_F(FolderListingTest, CutListingEndsWithAFailure) {
  for (int i = 0; i < 5; ++i) Put("e" + std::to_string(i), "");
  struct Case {
    uint32_t most;
    int handed_out;
    int last;
  } cases[] = {
      {5, 5, code::kNoMoreFiles},     // exactly as many: whole
      {6, 5, code::kNoMoreFiles},
      {4, 4, code::kTooManyEntries},  // one more than the cap
      {0, 0, code::kTooManyEntries},
  };
  for (const Case& c : cases) {
    FolderView view;
    view.MostEntries = c.most;
    FolderStream stream;
    ASSERT_EQ(stream.Open(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC), "*.*", view), code::kOk);
    SearchEntry entry;
    int handed_out = 0;
    int result = code::kOk;
    while ((result = stream.Next(entry)) == code::kOk) ++handed_out;
    EXPECT_EQ(handed_out, c.handed_out) << c.most;
    EXPECT_EQ(result, c.last) << c.most;
  }
}

}  // namespace
}  // namespace korvo::linux_pc
