// Linux: the current folder's search, the log's text files and the scratch file, against the
// real file system in a fresh folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/files.h"
#include "testing/linux/fresh_folder_test.h"

namespace korvo::linux_pc {
namespace {

using testing::FreshFolder;

enum class Kind { kFile, kFolder, kLink };

struct Made {
  Made(Kind what, std::string name, int64_t size = 0, std::string target = "")
      : What(what), Name(std::move(name)), Size(size), Target(std::move(target)) {}
  Kind What;
  std::string Name;
  int64_t Size;        // a file's length, made sparse
  std::string Target;  // a link's
};

struct Found {
  std::string Name;
  int Attribute;
  int64_t Size;
  bool operator==(const Found&) const = default;
};

void Make(const Made& m) {
  switch (m.What) {
    case Kind::kFile: {
      int fd = open(m.Name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      ASSERT_GE(fd, 0) << m.Name;
      ASSERT_EQ(ftruncate(fd, m.Size), 0);
      close(fd);
      break;
    }
    case Kind::kFolder:
      ASSERT_EQ(mkdir(m.Name.c_str(), 0755), 0);
      break;
    case Kind::kLink:
      ASSERT_EQ(symlink(m.Target.c_str(), m.Name.c_str()), 0);
      break;
  }
}

class CurrentFolderTest : public FreshFolder {
 protected:
  UnitTable units_{"/nonexistent/proc", "/nonexistent/sys", "/nonexistent/dev"};
  LinuxFiles files_{units_};

  // The first code and every entry, sorted by name.
  int Search(const char* pattern, std::vector<Found>& found, uint8_t mask = attr::kAll) {
    found.clear();
    SearchEntry entry;
    int first = files_.FindFirst(pattern, mask, entry);
    for (int result = first, turns = 0; result == code::kOk && turns < 1000; ++turns) {
      found.push_back({std::string(entry.Name.Data(), entry.Name.Length()), entry.Attribute, entry.Size});
      result = files_.FindNext(entry);
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.Name < b.Name; });
    return first;
  }
};

constexpr char kForty[] = "korvo-a-name-of-forty-bytes-01234567.txt";
static_assert(sizeof(kForty) == 41);
const std::string kNotUtf8 = "korvo\xff\xfe.txt";

TEST_F(CurrentFolderTest, SearchMatchesTheFolderAsDosWould) {
  struct Row {
    const char* Comment;
    std::vector<Made> State;
    const char* Pattern;
    uint8_t Mask;
    int First;
    std::vector<Found> Expected;
  };
  const std::vector<Row> rows = {
      {"empty folder", {}, "korvo*.txt", 63, code::kNoMoreFiles, {}},
      {"two logs with a gap",
       {{Kind::kFile, "korvo001.txt", 3}, {Kind::kFile, "korvo003.txt", 5}},
       "korvo*.txt", 63, code::kOk,
       {{"korvo001.txt", 32, 3}, {"korvo003.txt", 32, 5}}},
      {"the gap is free",
       {{Kind::kFile, "korvo001.txt", 3}, {Kind::kFile, "korvo003.txt", 5}},
       "korvo002.txt", 63, code::kNoMoreFiles, {}},
      {"capitals block the number", {{Kind::kFile, "KORVO001.TXT", 1}}, "korvo001.txt", 63, code::kOk,
       {{"KORVO001.TXT", 32, 1}}},
      {"a folder blocks it too", {{Kind::kFolder, "korvo001.txt"}}, "korvo001.txt", 63, code::kOk,
       {{"korvo001.txt", 16, 0}}},
      {"a long name comes back whole", {{Kind::kFile, kForty, 2}}, "korvo*", 63, code::kOk,
       {{kForty, 32, 2}}},
      {"names are bytes", {{Kind::kFile, kNotUtf8, 4}}, "korvo*.txt", 63, code::kOk,
       {{kNotUtf8, 32, 4}}},
      {"a dot name is hidden", {{Kind::kFile, ".korvo.txt", 0}}, "*korvo*", 63, code::kOk,
       {{".korvo.txt", 34, 0}}},
      {"a link is not followed", {{Kind::kLink, "korvo001.txt", 0, "/etc/passwd"}}, "korvo*.txt", 63,
       code::kOk, {{"korvo001.txt", 32, 0}}},
      {"sizes past 4 GiB", {{Kind::kFile, "big", int64_t{5} << 30}}, "*.*", 63, code::kOk,
       {{"big", 32, int64_t{5} << 30}}},
      {"no folder or hidden entries without their bits",
       {{Kind::kFolder, "sub"}, {Kind::kFile, ".dot"}, {Kind::kFile, "plain", 1}}, "*.*", 0, code::kOk,
       {{"plain", 32, 1}}},
      {"a missing folder", {}, "nothere\\*.*", 63, code::kPathNotFound, {}},
      {"a folder in the pattern", {{Kind::kFolder, "sub"}, {Kind::kFile, "sub/korvo1.txt", 7}},
       "sub\\korvo*.txt", 63, code::kOk, {{"korvo1.txt", 32, 7}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Comment);
    std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::create_directory("row");
    ASSERT_EQ(chdir("row"), 0);
    for (const Made& m : row.State) Make(m);
    std::vector<Found> found;
    EXPECT_EQ(Search(row.Pattern, found, row.Mask), row.First);
    EXPECT_EQ(found, row.Expected);
    ASSERT_EQ(chdir(here.c_str()), 0);
    std::filesystem::remove_all("row");
  }
}

// No cap on the listing: past 65,535 entries a log would otherwise look free.
TEST_F(CurrentFolderTest, HugeFolderIsListedWhole) {
  constexpr int kEntries = 70000;
  for (int i = 0; i < kEntries; ++i) {
    int fd = open(("korvo" + std::to_string(100000 + i) + ".txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  SearchEntry entry;
  int found = 0;
  for (int result = files_.FindFirst("korvo*.txt", attr::kAll, entry); result == code::kOk;
       result = files_.FindNext(entry))
    ++found;
  EXPECT_EQ(found, kEntries);
}

TEST_F(CurrentFolderTest, UnreadableFolderIsAccessDenied) {
  ASSERT_EQ(chmod(".", 0311), 0);
  int result = AsNobody([this] {
    SearchEntry entry;
    return files_.FindFirst("korvo*.txt", attr::kAll, entry);
  });
  EXPECT_EQ(result, code::kAccessDenied);
}

TEST_F(CurrentFolderTest, LogGetsExactlyTheBytesWrittenAcrossBufferFills) {
  Handle h = kNoHandle;
  ASSERT_EQ(files_.CreateText("korvo001.txt", h), code::kOk);
  ASSERT_EQ(files_.CloseText(h), code::kOk);
  ASSERT_EQ(files_.AppendText("korvo001.txt", h), code::kOk);
  std::string expected;
  Text odd = Text("bytes \xff\x80").AppendChar(0).Append("\r\n");
  expected.append(odd.Data(), odd.Length());
  ASSERT_EQ(files_.WriteText(h, odd), code::kOk);
  Text line;
  for (int i = 0; i < 250; ++i) line.AppendChar(static_cast<uint8_t>('a' + i % 26));
  for (int i = 0; i < 40; ++i) {  // about ten kilobytes: several fills of the buffer
    ASSERT_EQ(files_.WriteText(h, line), code::kOk);
    expected.append(line.Data(), line.Length());
  }
  ASSERT_EQ(files_.CloseText(h), code::kOk);
  EXPECT_EQ(Bytes("korvo001.txt"), expected);
  EXPECT_NE(files_.WriteText(h, "late"), code::kOk);
  EXPECT_NE(files_.CloseText(h), code::kOk);
  EXPECT_EQ(Bytes("korvo001.txt"), expected);
}

TEST_F(CurrentFolderTest, LogNeverEmptiesFollowsOrAppendsToAnotherFile) {
  Put("../outside-" + folder_.substr(folder_.rfind('-') + 1), "outside");
  const std::string outside = "../outside-" + folder_.substr(folder_.rfind('-') + 1);
  struct Row {
    const char* Comment;
    bool CreatedFirst;  // the run made the name, then it was replaced
    Kind Then;
  };
  const Row rows[] = {
      {"a file already there", false, Kind::kFile},
      {"a link already there", false, Kind::kLink},
      {"made, then replaced by a file", true, Kind::kFile},
      {"made, then replaced by a link", true, Kind::kLink},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Comment);
    UnitTable units("/nonexistent", "/nonexistent", "/nonexistent");
    LinuxFiles files(units);
    Handle h = kNoHandle;
    if (row.CreatedFirst) {
      ASSERT_EQ(files.CreateText("korvo001.txt", h), code::kOk);
      ASSERT_EQ(files.CloseText(h), code::kOk);
      ASSERT_EQ(unlink("korvo001.txt"), 0);
    }
    if (row.Then == Kind::kFile) Put("korvo001.txt", "keep");
    if (row.Then == Kind::kLink) Make({Kind::kLink, "korvo001.txt", 0, outside});
    EXPECT_NE(files.CreateText("korvo001.txt", h), code::kOk);
    EXPECT_EQ(h, kNoHandle);
    EXPECT_NE(files.AppendText("korvo001.txt", h), code::kOk);
    EXPECT_EQ(h, kNoHandle);
    EXPECT_NE(files.WriteText(h, "lost"), code::kOk);
    EXPECT_EQ(Bytes("korvo001.txt"), row.Then == Kind::kFile ? "keep" : "outside");
    EXPECT_EQ(LinkTarget("korvo001.txt"), row.Then == Kind::kLink ? outside : "");
    EXPECT_EQ(Bytes(outside), "outside");
    ASSERT_EQ(unlink("korvo001.txt"), 0);
  }
  unlink(outside.c_str());
}

TEST_F(CurrentFolderTest, ReadOnlyFolderGetsNoLog) {
  ASSERT_EQ(chmod(".", 0555), 0);
  int result = AsNobody([this] {
    Handle h = kNoHandle;
    if (files_.CreateText("korvo001.txt", h) == code::kOk || h != kNoHandle) return 1;
    if (files_.AppendText("korvo001.txt", h) == code::kOk) return 2;
    if (files_.WriteText(h, "lost") == code::kOk || files_.CloseText(h) == code::kOk) return 3;
    return 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(std::filesystem::is_empty("."));
}

TEST_F(CurrentFolderTest, ScratchNameHeldByAnotherIsLeftAsItWas) {
  const std::string outside = "../outside-" + folder_.substr(folder_.rfind('-') + 1);
  Put(outside, "outside");
  struct Row {
    const char* Comment;
    bool CreatedFirst;
    Kind Then;
  };
  const Row rows[] = {
      {"the program itself", false, Kind::kFile},
      {"a link to a file elsewhere", false, Kind::kLink},
      {"a folder", false, Kind::kFolder},
      {"made by the run, then replaced by a file", true, Kind::kFile},
      {"made by the run, then replaced by a link", true, Kind::kLink},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Comment);
    UnitTable units("/nonexistent", "/nonexistent", "/nonexistent");
    LinuxFiles files(units);
    Handle h = kNoHandle;
    if (row.CreatedFirst) {
      ASSERT_EQ(files.CreateRecords("korvo", h), code::kOk);
      ASSERT_EQ(files.CloseRecords(h), code::kOk);
      ASSERT_EQ(unlink("korvo"), 0);
    }
    if (row.Then == Kind::kFile) Put("korvo", "program");
    if (row.Then != Kind::kFile) Make({row.Then, "korvo", 0, outside});
    EXPECT_NE(files.CreateRecords("korvo", h), code::kOk);
    EXPECT_EQ(h, kNoHandle);
    const uint8_t byte = 'x';
    EXPECT_NE(files.WriteRecords(h, &byte, 1), code::kOk);
    EXPECT_NE(files.CloseRecords(h), code::kOk);
    EXPECT_NE(files.DeleteFile("korvo"), code::kOk);
    files.Emergency();
    if (row.Then == Kind::kFolder) {
      EXPECT_TRUE(std::filesystem::is_directory("korvo"));
    } else {
      EXPECT_EQ(Bytes("korvo"), row.Then == Kind::kFile ? "program" : "outside");
    }
    EXPECT_EQ(LinkTarget("korvo"), row.Then == Kind::kLink ? outside : "");
    EXPECT_EQ(Bytes(outside), "outside");
    std::filesystem::remove("korvo");
  }
  unlink(outside.c_str());
}

TEST_F(CurrentFolderTest, ScratchMadeByTheRunIsEmptiedInPlaceAndDeleted) {
  Handle h = kNoHandle;
  const uint8_t bytes[3] = {1, 2, 3};
  ASSERT_EQ(files_.CreateRecords("korvo", h), code::kOk);
  ASSERT_EQ(files_.WriteRecords(h, bytes, 3), code::kOk);
  ASSERT_EQ(files_.CloseRecords(h), code::kOk);
  struct stat before, after;
  ASSERT_EQ(stat("korvo", &before), 0);
  EXPECT_EQ(before.st_size, 3);
  ASSERT_EQ(files_.CreateRecords("korvo", h), code::kOk);
  ASSERT_EQ(stat("korvo", &after), 0);
  EXPECT_EQ(after.st_size, 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  ASSERT_EQ(files_.WriteRecords(h, bytes, 1), code::kOk);
  ASSERT_EQ(files_.CloseRecords(h), code::kOk);
  EXPECT_EQ(Bytes("korvo"), std::string(1, '\1'));
  EXPECT_EQ(files_.DeleteFile("korvo"), code::kOk);
  EXPECT_FALSE(Exists("korvo"));
  EXPECT_NE(files_.DeleteFile("korvo"), code::kOk);
  // Once gone, the name is free again and the next creation is a fresh one.
  ASSERT_EQ(files_.CreateRecords("korvo", h), code::kOk);
  ASSERT_EQ(files_.CloseRecords(h), code::kOk);
  EXPECT_EQ(files_.DeleteFile("korvo"), code::kOk);
}

// A line is on disk once its end is written; a line begun stays held until then, or until a
// Ctrl-C flushes it.
TEST_F(CurrentFolderTest, EachLineReachesTheFileAndEmergencyFlushesTheRest) {
  Handle log = kNoHandle, scratch = kNoHandle;
  ASSERT_EQ(files_.CreateText("korvo001.txt", log), code::kOk);
  ASSERT_EQ(files_.WriteText(log, "Found "), code::kOk);
  EXPECT_EQ(Bytes("korvo001.txt"), "");
  ASSERT_EQ(files_.WriteText(log, "0 devices\r\n"), code::kOk);
  EXPECT_EQ(Bytes("korvo001.txt"), "Found 0 devices\r\n");
  ASSERT_EQ(files_.WriteText(log, "Available"), code::kOk);
  ASSERT_EQ(files_.CreateRecords("korvo", scratch), code::kOk);
  files_.Emergency();
  EXPECT_EQ(Bytes("korvo001.txt"), "Found 0 devices\r\nAvailable");
  EXPECT_FALSE(Exists("korvo"));
}

// Creation never takes an existing name, and says so with its own code.
TEST_F(CurrentFolderTest, CreationOfATakenNameSaysFileExists) {
  Put("korvo001.txt", "old");
  Handle log = kNoHandle;
  EXPECT_EQ(files_.CreateText("korvo001.txt", log), code::kFileExists);
  EXPECT_EQ(log, kNoHandle);
  EXPECT_EQ(Bytes("korvo001.txt"), "old");
}

}  // namespace
}  // namespace korvo::linux_pc
