// Linux: the current folder's search, the log's text files and the scratch file, against the
// real file system in a fresh folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/files.h"
#include "platform/scratch_names.h"
#include "testing/linux/fresh_folder_test.h"

namespace korvo::linux_pc {
namespace {

using testing::FreshFolder;

// What a row puts in the test folder; kLink is a symbolic link, whose target need not exist.
enum class Kind { kFile, kFolder, kLink };

// One entry to create before a search. The defaults let a row give just what its kind needs: Make
// reads Size for files and Target for links, and ignores both for a folder.
struct Made {
  Made(Kind what, std::string name, int64_t size = 0, std::string target = "")
      : What(what), Name(std::move(name)), Size(size), Target(std::move(target)) {}
  Kind What;
  std::string Name;
  int64_t Size;        // a file's length, made sparse
  std::string Target;  // a link's
};

// One entry as the search reported it. The defaulted comparison lets a whole result vector be
// checked at once; Attribute is a sum of DOS bits, so a hidden file shows 34, which is 32 plus 2.
struct Found {
  std::string Name;
  int Attribute;
  int64_t Size;
  bool operator==(const Found&) const = default;
};

// Creates the entry relative to the current folder, so callers change into the right one first.
// O_EXCL makes a name left over from an earlier row fail here. A failed ASSERT returns from this
// helper alone, and the calling test goes on with the failure recorded.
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
  // Paths that do not exist keep the host's own mounts and drives out of these tests. units_ stays
  // declared before files_, which is constructed from it.
  UnitTable units_{"/nonexistent/proc", "/nonexistent/sys", "/nonexistent/dev"};
  LinuxFiles files_{units_};

  // The first code and every entry, sorted by name.
  int Search(const char* pattern, std::vector<Found>& found, uint8_t mask = attr::kAll) {
    // Cleared first, so a vector used for an earlier search cannot add entries to this one.
    found.clear();
    SearchEntry entry;
    int first = files_.FindFirst(pattern, mask, entry);
    // The cap of 1,000 turns makes a search that never ends come back as a wrong list instead of a
    // hang. It also means that a larger folder needs its own loop, as the huge folder test has.
    for (int result = first, turns = 0; result == code::kOk && turns < 1000; ++turns) {
      // Built from pointer and length, so the name is compared byte for byte.
      found.push_back({std::string(entry.Name.Data(), entry.Name.Length()), entry.Attribute, entry.Size});
      result = files_.FindNext(entry);
    }
    // Listing order is up to the file system, so expected entries in the rows stand in this sorted
    // order.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.Name < b.Name; });
    return first;
  }
};

// Forty bytes and the terminator make the 41 asserted below; DOS's 8.3 form would allow twelve.
constexpr char kForty[] = "korvo-a-name-of-forty-bytes-01234567.txt";
static_assert(sizeof(kForty) == 41);
// The bytes FF and FE occur nowhere in valid UTF-8, so any decoding of names on the way would
// change or reject this one.
const std::string kNotUtf8 = "korvo\xff\xfe.txt";

TEST_F(CurrentFolderTest, SearchMatchesTheFolderAsDosWould) {
  // State is made in the order given, so a folder has to stand before the file inside it. First is
  // the code of FindFirst; Expected is empty where that call finds nothing.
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
    // Kept as an absolute path, because the way back must not depend on the folder the row runs
    // in.
    std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::create_directory("row");
    ASSERT_EQ(chdir("row"), 0);
    for (const Made& m : row.State) Make(m);
    std::vector<Found> found;
    EXPECT_EQ(Search(row.Pattern, found, row.Mask), row.First);
    EXPECT_EQ(found, row.Expected);
    // Back to the parent before the removal: "row" is a relative name, and the next turn creates
    // it again from here.
    ASSERT_EQ(chdir(here.c_str()), 0);
    std::filesystem::remove_all("row");
  }
}

// No cap on the listing: past 65,535 entries a log would otherwise look free.
TEST_F(CurrentFolderTest, HugeFolderIsListedWhole) {
  // A count kept in 16 bits would wrap to 4,464 here, 70,000 less 65,536.
  constexpr int kEntries = 70000;
  for (int i = 0; i < kEntries; ++i) {
    int fd = open(("korvo" + std::to_string(100000 + i) + ".txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  // Counted straight from the search, since the Search helper stops after 1,000 entries.
  SearchEntry entry;
  int found = 0;
  for (int result = files_.FindFirst("korvo*.txt", attr::kAll, entry); result == code::kOk;
       result = files_.FindNext(entry))
    ++found;
  EXPECT_EQ(found, kEntries);
}

TEST_F(CurrentFolderTest, UnreadableFolderIsAccessDenied) {
  // 0311 leaves group and others the right to pass through the folder but not to list it, so
  // opening the folder for reading is what fails. The search runs through AsNobody because root is
  // not held back by permission bits.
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
  // Closed and opened again, so that the writes below go through the handle from AppendText and
  // not the one from CreateText.
  ASSERT_EQ(files_.CloseText(h), code::kOk);
  ASSERT_EQ(files_.AppendText("korvo001.txt", h), code::kOk);
  std::string expected;
  // Eleven bytes, among them a zero and two that are not UTF-8: code that took the text for a C
  // string would lose everything from the zero on.
  Text odd = Text("bytes \xff\x80").AppendChar(0).Append("\r\n");
  expected.append(odd.Data(), odd.Length());
  ASSERT_EQ(files_.WriteText(h, odd), code::kOk);
  Text line;
  // The line has no end, so nothing but a full buffer or the close sends it out. Sixteen such
  // lines make 4,000 of the buffer's 4,096 bytes, and the seventeenth does not fit whole.
  for (int i = 0; i < 250; ++i) line.AppendChar(static_cast<uint8_t>('a' + i % 26));
  for (int i = 0; i < 40; ++i) {  // about ten kilobytes: several fills of the buffer
    ASSERT_EQ(files_.WriteText(h, line), code::kOk);
    expected.append(line.Data(), line.Length());
  }
  ASSERT_EQ(files_.CloseText(h), code::kOk);
  EXPECT_EQ(Bytes("korvo001.txt"), expected);
  // A closed handle is refused for writing and for a second close, and the file's bytes stay as
  // they were.
  EXPECT_NE(files_.WriteText(h, "late"), code::kOk);
  EXPECT_NE(files_.CloseText(h), code::kOk);
  EXPECT_EQ(Bytes("korvo001.txt"), expected);
}

TEST_F(CurrentFolderTest, LogNeverEmptiesFollowsOrAppendsToAnotherFile) {
  // The end of the test folder's own name goes into this one, which lies in the parent folder, so
  // that test folders with different endings do not share it.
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
    // New objects for each row, because the list of files a run has made lives in them and must
    // not carry over.
    UnitTable units("/nonexistent", "/nonexistent", "/nonexistent");
    LinuxFiles files(units);
    Handle h = kNoHandle;
    if (row.CreatedFirst) {
      ASSERT_EQ(files.CreateText("korvo001.txt", h), code::kOk);
      ASSERT_EQ(files.CloseText(h), code::kOk);
      // The name is free again but still remembered by files. What is put there next has the same
      // name and is a different file, so AppendText has to tell them apart by the file itself.
      ASSERT_EQ(unlink("korvo001.txt"), 0);
    }
    if (row.Then == Kind::kFile) Put("korvo001.txt", "keep");
    if (row.Then == Kind::kLink) Make({Kind::kLink, "korvo001.txt", 0, outside});
    EXPECT_NE(files.CreateText("korvo001.txt", h), code::kOk);
    // A failed call leaves no handle behind, which is why the write further down has nowhere to
    // go.
    EXPECT_EQ(h, kNoHandle);
    EXPECT_NE(files.AppendText("korvo001.txt", h), code::kOk);
    EXPECT_EQ(h, kNoHandle);
    EXPECT_NE(files.WriteText(h, "lost"), code::kOk);
    // Bytes reads through a link, so the link rows show the text of the file outside.
    EXPECT_EQ(Bytes("korvo001.txt"), row.Then == Kind::kFile ? "keep" : "outside");
    EXPECT_EQ(LinkTarget("korvo001.txt"), row.Then == Kind::kLink ? outside : "");
    EXPECT_EQ(Bytes(outside), "outside");
    // Removes the link and not its target, which the following rows use again.
    ASSERT_EQ(unlink("korvo001.txt"), 0);
  }
  unlink(outside.c_str());
}

TEST_F(CurrentFolderTest, ReadOnlyFolderGetsNoLog) {
  // No write permission for anyone: names can be listed and opened, but none can be added.
  ASSERT_EQ(chmod(".", 0555), 0);
  int result = AsNobody([this] {
    Handle h = kNoHandle;
    // The number returned tells which step went wrong: 1 for create, 2 for append, 3 for a write
    // or close that was accepted without an open log.
    if (files_.CreateText("korvo001.txt", h) == code::kOk || h != kNoHandle) return 1;
    if (files_.AppendText("korvo001.txt", h) == code::kOk) return 2;
    if (files_.WriteText(h, "lost") == code::kOk || files_.CloseText(h) == code::kOk) return 3;
    return 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(std::filesystem::is_empty("."));
}

// Whatever holds the name "korvo", the scratch file is the run's own and takes the writes;
// the name and what it leads to stay as they were. Unnamed, it adds nothing to the folder;
// named (a file system without unnamed files), it takes the next free name and removes it.
TEST_F(CurrentFolderTest, ScratchFileTakesTheWritesAndLeavesEveryOtherNameAlone) {
  const std::string outside = "../outside-" + folder_.substr(folder_.rfind('-') + 1);
  Put(outside, "outside");
  struct Row {
    const char* Comment;
    bool Held;
    Kind What;
  };
  const Row rows[] = {
      {"a free name", false, Kind::kFile},
      {"the program itself", true, Kind::kFile},
      {"a link to a file elsewhere", true, Kind::kLink},
      {"a folder", true, Kind::kFolder},
  };
  // Each row runs twice, first with the default and then as on a file system that cannot make
  // unnamed files.
  for (bool named : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.Comment) + (named ? ", named" : ", unnamed"));
      UnitTable units("/nonexistent", "/nonexistent", "/nonexistent");
      LinuxFiles files(units);
      if (named) files.NameScratchFiles();
      if (row.Held && row.What == Kind::kFile) Put("korvo", "program");
      if (row.Held && row.What != Kind::kFile) Make({row.What, "korvo", 0, outside});
      Handle h = kNoHandle;
      ASSERT_EQ(files.CreateScratch(h), code::kOk);
      const uint8_t bytes[2] = {'x', 'y'};
      EXPECT_EQ(files.WriteRecords(h, bytes, 2), code::kOk);
      int64_t size = 0;
      EXPECT_EQ(files.FileSize(h, size), code::kOk);
      // The caller's two bytes come after the mark in a named file, and the size counts both; an
      // unnamed file has no mark.
      EXPECT_EQ(size, named ? kScratchMarkLength + 2 : 2);
      // With "korvo" held, the next name tried is "korvo.1". In the unnamed round neither may
      // appear, hence the comparison with named.
      std::string taken = row.Held ? "korvo.1" : "korvo";
      EXPECT_EQ(Exists(taken), named);
      if (named) {
        EXPECT_EQ(Bytes(taken), std::string(kScratchMark) + "xy");
      }
      EXPECT_EQ(files.RemoveScratch(h), code::kOk);
      EXPECT_NE(files.RemoveScratch(h), code::kOk);
      // After the removal there is nothing left to clean up. An Emergency that still went by the
      // remembered name would delete the "korvo" that belongs to somebody else.
      files.Emergency();
      EXPECT_EQ(Exists("korvo"), row.Held);
      EXPECT_FALSE(Exists("korvo.1"));
      if (row.What == Kind::kFolder) {
        EXPECT_TRUE(std::filesystem::is_directory("korvo"));
      } else if (row.Held) {
        EXPECT_EQ(Bytes("korvo"), row.What == Kind::kFile ? "program" : "outside");
      }
      EXPECT_EQ(LinkTarget("korvo"), row.Held && row.What == Kind::kLink ? outside : "");
      EXPECT_EQ(Bytes(outside), "outside");
      // Takes away a file, an empty folder or the link itself, and does nothing when the name is
      // free, so it serves all four rows.
      std::filesystem::remove("korvo");
    }
  }
  unlink(outside.c_str());
}

// A named scratch file starts with its mark and is locked while a run holds it. One that an
// ended run left (the mark, no lock, no more than 200 bytes after it) is emptied to its mark and
// used; one that a run still holds, or any other file, is passed over and left as it was.
TEST_F(CurrentFolderTest, NamedScratchFileOfAnEndedRunIsTakenBack) {
  const std::string mark = kScratchMark;
  // Bytes is what "korvo" holds before the run. TakenBack says whether the run may reuse that file
  // or has to go on to "korvo.1".
  struct Row {
    const char* Comment;
    std::string Bytes;
    bool TakenBack;
  };
  const Row rows[] = {
      {"left by a run that was killed", mark + std::string(145, 'm'), true},
      {"left just after its mark was written", mark, true},
      {"the mark, then more than a scratch file holds", mark + std::string(201, 'm'), false},
      {"empty", "", false},
      {"somebody's text", "korvo scratch file? no\r\n", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Comment);
    Put("korvo", row.Bytes);
    struct stat before {};
    ASSERT_EQ(stat("korvo", &before), 0);
    LinuxFiles files(units_);
    files.NameScratchFiles();
    Handle h = kNoHandle;
    ASSERT_EQ(files.CreateScratch(h), code::kOk);
    const uint8_t byte = 'n';
    ASSERT_EQ(files.WriteRecords(h, &byte, 1), code::kOk);
    if (row.TakenBack) {
      // The old bytes after the mark are gone: a file taken back without being emptied would still
      // show some of the m's after the n.
      EXPECT_EQ(Bytes("korvo"), mark + "n");
      EXPECT_FALSE(Exists("korvo.1"));
    } else {
      EXPECT_EQ(Bytes("korvo"), row.Bytes);
      EXPECT_EQ(Bytes("korvo.1"), mark + "n");
    }
    EXPECT_EQ(files.RemoveScratch(h), code::kOk);
    // A file taken back counts as this run's own and is deleted with the handle; one passed over
    // outlives it.
    EXPECT_EQ(Exists("korvo"), !row.TakenBack);
    EXPECT_FALSE(Exists("korvo.1"));
    std::filesystem::remove("korvo");
  }
  // Two runs at once: the second passes over the one the first still holds.
  LinuxFiles first(units_), second(units_);
  first.NameScratchFiles();
  second.NameScratchFiles();
  Handle a = kNoHandle, b = kNoHandle;
  ASSERT_EQ(first.CreateScratch(a), code::kOk);
  // Both runs live in one process here, so the lock has to belong to the open file. A classic
  // fcntl record lock belongs to the process and would not keep the second from taking the first
  // one's file.
  ASSERT_EQ(second.CreateScratch(b), code::kOk);
  // The mark is there before any record is written, so a run killed at this point leaves a file
  // that a later one can recognise.
  EXPECT_EQ(Bytes("korvo"), mark);
  EXPECT_EQ(Bytes("korvo.1"), mark);
  EXPECT_EQ(first.RemoveScratch(a), code::kOk);
  EXPECT_EQ(second.RemoveScratch(b), code::kOk);
  EXPECT_TRUE(std::filesystem::is_empty("."));
}

// A line is on disk once its end is written; a line begun stays held until then, or until a
// Ctrl-C flushes it, which also removes a named scratch file.
TEST_F(CurrentFolderTest, EachLineReachesTheFileAndEmergencyFlushesTheRest) {
  Handle log = kNoHandle, scratch = kNoHandle;
  files_.NameScratchFiles();
  ASSERT_EQ(files_.CreateText("korvo001.txt", log), code::kOk);
  ASSERT_EQ(files_.WriteText(log, "Found "), code::kOk);
  // The file exists and is still empty: the six bytes wait in the buffer for the end of their
  // line.
  EXPECT_EQ(Bytes("korvo001.txt"), "");
  ASSERT_EQ(files_.WriteText(log, "0 devices\r\n"), code::kOk);
  EXPECT_EQ(Bytes("korvo001.txt"), "Found 0 devices\r\n");
  // Left without an end on purpose, so that Emergency has something to flush.
  ASSERT_EQ(files_.WriteText(log, "Available"), code::kOk);
  ASSERT_EQ(files_.CreateScratch(scratch), code::kOk);
  EXPECT_TRUE(Exists("korvo"));
  files_.Emergency();
  // Emergency writes the held bytes as they are and adds no line end.
  EXPECT_EQ(Bytes("korvo001.txt"), "Found 0 devices\r\nAvailable");
  EXPECT_FALSE(Exists("korvo"));
}

// The log is there as long as it has a link and its name leads to it; a folder removed under
// the run is told apart, also when the log is created in it.
TEST_F(CurrentFolderTest, LogThatIsNoLongerThereIsToldSo) {
  // Change runs between creating the log and checking it. A removed log has no link left, a
  // renamed one has a link but not under its name, and a replaced one finds its name leading to
  // another file; all three give the same code.
  struct Row {
    const char* Comment;
    std::function<void()> Change;
    int Code;
  };
  const Row rows[] = {
      {"left as it is", [] {}, code::kOk},
      {"removed", [] { unlink("korvo001.txt"); }, code::kFileNotFound},
      {"renamed", [] { rename("korvo001.txt", "kept.txt"); }, code::kFileNotFound},
      {"replaced by another file", [] { unlink("korvo001.txt"); Put("korvo001.txt", "other"); }, code::kFileNotFound},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Comment);
    LinuxFiles files(units_);
    Handle log = kNoHandle;
    ASSERT_EQ(files.CreateText("korvo001.txt", log), code::kOk);
    row.Change();
    EXPECT_EQ(files.CheckText(log, "korvo001.txt"), row.Code);
    // The descriptor stays valid whatever became of the name, so closing succeeds in each row.
    EXPECT_EQ(files.CloseText(log), code::kOk);
    // Clears both names a row may have left; a missing one makes unlink fail, which does not
    // matter here.
    for (const char* name : {"korvo001.txt", "kept.txt"}) unlink(name);
  }
  Handle log = kNoHandle;
  ASSERT_EQ(files_.CreateText("korvo001.txt", log), code::kOk);
  // The log goes first, since rmdir takes only an empty folder. Linux lets a process remove the
  // folder it stands in, after which nothing can be created there.
  ASSERT_EQ(unlink("korvo001.txt"), 0);
  ASSERT_EQ(rmdir(folder_.c_str()), 0);
  // The file is missing here as well, but the folder's code takes precedence over kFileNotFound.
  EXPECT_EQ(files_.CheckText(log, "korvo001.txt"), code::kFolderGone);
  Handle next = kNoHandle;
  EXPECT_EQ(files_.CreateText("korvo002.txt", next), code::kFolderGone);
  EXPECT_EQ(files_.CloseText(log), code::kOk);
}

// Creation never takes an existing name, and says so with its own code.
TEST_F(CurrentFolderTest, CreationOfATakenNameSaysFileExists) {
  Put("korvo001.txt", "old");
  Handle log = kNoHandle;
  // The test of replaced files accepts any failure; this one pins the code.
  EXPECT_EQ(files_.CreateText("korvo001.txt", log), code::kFileExists);
  EXPECT_EQ(log, kNoHandle);
  EXPECT_EQ(Bytes("korvo001.txt"), "old");
}

}  // namespace
}  // namespace korvo::linux_pc
