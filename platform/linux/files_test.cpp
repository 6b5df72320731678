// Linux: record handles of LinuxFiles, and the built program's log in a fresh current folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/files.h"
#include "testing/linux/fresh_folder_test.h"

extern char** environ;

namespace korvo::linux_pc {
namespace {

using testing::FreshFolder;

class RecordFilesTest : public FreshFolder {
 protected:
  // Declared before files_, which is constructed with a reference to it and, as the later member,
  // is destroyed first.
  UnitTable units_{"/nonexistent/proc", "/nonexistent/sys", "/nonexistent/dev"};
  LinuxFiles files_{units_};
};

TEST_F(RecordFilesTest, OnlyARegularFileOpens) {
  Put("plain", "0123456789");
  ASSERT_EQ(mkdir("folder", 0755), 0);
  ASSERT_EQ(symlink("plain", "link"), 0);
  ASSERT_EQ(mkfifo("pipe", 0644), 0);  // must fail at once, not wait for a writer
  struct Row {
    const char* Name;
    int Expected;
  };
  const Row rows[] = {
      {"folder", code::kAccessDenied},
      {"link", code::kAccessDenied},
      {"pipe", code::kAccessDenied},
      {"missing", code::kFileNotFound},
      {"Q:\\plain", code::kOk + 1},  // a drive without a unit: any failure
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    // Starts as something other than kNoHandle, so the check below shows that a failed open resets
    // it.
    Handle h = 7;
    int result = files_.OpenRecords(row.Name, h);
    if (row.Expected == code::kOk + 1) {
      EXPECT_NE(result, code::kOk);
    } else {
      EXPECT_EQ(result, row.Expected);
    }
    EXPECT_EQ(h, kNoHandle);
  }

  Handle h = kNoHandle;
  ASSERT_EQ(files_.OpenRecords("plain", h), code::kOk);
  int64_t size = 0;
  uint8_t buffer[16] = {};
  uint16_t got = 99;
  // From position 4 of 10 bytes a read of 16 can get only 6, and the size query in between must
  // not move that position.
  ASSERT_EQ(files_.Seek(h, 4), code::kOk);
  ASSERT_EQ(files_.FileSize(h, size), code::kOk);
  EXPECT_EQ(size, 10);
  ASSERT_EQ(files_.ReadRecords(h, buffer, sizeof buffer, got), code::kOk);  // position kept
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "456789");
  ASSERT_EQ(files_.Seek(h, 10), code::kOk);
  // Reading at the end of the file succeeds with a count of 0; the end is not reported as a
  // failure.
  ASSERT_EQ(files_.ReadRecords(h, buffer, 1, got), code::kOk);
  EXPECT_EQ(got, 0);
  EXPECT_NE(files_.WriteRecords(h, buffer, 1), code::kOk);  // opened for reading only
  EXPECT_EQ(files_.CloseRecords(h), code::kOk);
  EXPECT_EQ(files_.CloseRecords(h), code::kInvalidHandle);
  EXPECT_EQ(Bytes("plain"), "0123456789");
}

TEST_F(RecordFilesTest, HandlesNotOpenedAsRecordsAreRefused) {
  const uint8_t byte = 'x';
  // Not zero, so that the check below shows FileSize clearing the size even when it refuses the
  // handle.
  int64_t size = 5;
  EXPECT_EQ(files_.WriteRecords(1, &byte, 1), code::kInvalidHandle);  // the console's
  EXPECT_EQ(files_.CloseRecords(0), code::kInvalidHandle);
  EXPECT_EQ(files_.FileSize(kNoHandle, size), code::kInvalidHandle);
  EXPECT_EQ(size, 0);
  Handle log = kNoHandle;
  ASSERT_EQ(files_.CreateText("korvo001.txt", log), code::kOk);
  // The log's handle is open but was never marked as a record handle. The refusal must leave the
  // log usable, which the write and close that follow confirm.
  EXPECT_EQ(files_.CloseRecords(log), code::kInvalidHandle);
  EXPECT_EQ(files_.WriteText(log, "kept\r\n"), code::kOk);
  EXPECT_EQ(files_.CloseText(log), code::kOk);
  EXPECT_EQ(Bytes("korvo001.txt"), "kept\r\n");
  Handle unit = 7;
  ASSERT_EQ(files_.OpenRecords("korvo001.txt", unit), code::kOk);
  EXPECT_EQ(files_.RemoveScratch(unit), code::kInvalidHandle);  // no scratch file of the run
  // The refused RemoveScratch must leave the handle marked, or this close would fail with
  // kInvalidHandle.
  EXPECT_EQ(files_.CloseRecords(unit), code::kOk);
  EXPECT_EQ(Bytes("korvo001.txt"), "kept\r\n");
}

// A folder of the current one staged as unit D's mounted disc.
class UnitRecordFilesTest : public FreshFolder {
 protected:
  void SetUp() override {
    FreshFolder::SetUp();
    std::string here = std::filesystem::current_path().string();
    std::filesystem::create_directories("medium");
    std::filesystem::create_directories("proc/self");
    std::filesystem::create_directories("sys");
    std::filesystem::create_directories("dev");
    // A single made-up mount line places an iso9660 file system at the folder "medium", so the
    // test can change the disc's files with Put. The table is constructed only once this line and
    // the folders exist.
    Put("proc/self/mountinfo", "36 25 0:99 / " + here + "/medium ro,relatime - iso9660 korvo-image ro\n");
    units_ = std::make_unique<UnitTable>(here + "/proc", here + "/sys", here + "/dev");
    files_ = std::make_unique<LinuxFiles>(*units_);
  }
  std::unique_ptr<UnitTable> units_;
  std::unique_ptr<LinuxFiles> files_;
};

// The size an open of a unit's file found answers the size query right after that open, and
// no other: not a later query, nor one on a descriptor that is reused for another file.
TEST_F(UnitRecordFilesTest, SizeIsTakenAnewAfterTheOpen) {
  Put("medium/DATA", "0123456789");
  Put("local", "abc");
  LinuxFiles& files = *files_;
  Handle h = kNoHandle;
  int64_t size = -1;
  ASSERT_EQ(files.OpenRecords("D:\\DATA", h), code::kOk);
  ASSERT_EQ(files.FileSize(h, size), code::kOk);
  EXPECT_EQ(size, 10);
  // The file grows from 10 to 15 bytes while it is open. The first query used up the size kept by
  // the open, so the second has to ask fstat and see 15.
  Put("medium/DATA", "0123456789ABCDE");
  ASSERT_EQ(files.FileSize(h, size), code::kOk);
  EXPECT_EQ(size, 15);
  ASSERT_EQ(files.CloseRecords(h), code::kOk);

  // Each row acts between an open that finds 15 bytes and the first size query, by which time the
  // file has 20. With nothing in between, the kept 15 is the answer; a seek or a read drops the
  // kept size, so fstat answers 20.
  struct Between {
    const char* what;
    std::function<void(Handle unit)> call;
  } betweens[] = {
      {"nothing", [](Handle) {}},
      {"a seek", [&](Handle unit) { files.Seek(unit, 2); }},
      {"a read", [&](Handle unit) {
         uint8_t byte = 0;
         uint16_t got = 0;
         files.ReadRecords(unit, &byte, 1, got);
       }},
  };
  for (const Between& b : betweens) {
    SCOPED_TRACE(b.what);
    ASSERT_EQ(files.OpenRecords("D:\\DATA", h), code::kOk);
    b.call(h);
    Put("medium/DATA", "0123456789ABCDEFGHIJ");
    ASSERT_EQ(files.FileSize(h, size), code::kOk);
    EXPECT_EQ(size, std::string(b.what) == "nothing" ? 15 : 20);
    ASSERT_EQ(files.CloseRecords(h), code::kOk);
    // Back to 15 bytes, the size that the next row's open has to find.
    Put("medium/DATA", "0123456789ABCDE");
  }

  // Opened and closed unasked; the next file gets the same descriptor.
  ASSERT_EQ(files.OpenRecords("D:\\DATA", h), code::kOk);
  Handle first = h;
  ASSERT_EQ(files.CloseRecords(h), code::kOk);
  Handle scratch = kNoHandle;
  ASSERT_EQ(files.CreateScratch(scratch), code::kOk);
  // Linux hands out the lowest free descriptor, so the scratch file gets the number just closed. A
  // size kept beyond the close would answer 15 below instead of 0.
  EXPECT_EQ(scratch, first);
  ASSERT_EQ(files.FileSize(scratch, size), code::kOk);
  EXPECT_EQ(size, 0);
  ASSERT_EQ(files.RemoveScratch(scratch), code::kOk);

  ASSERT_EQ(files.OpenRecords("D:\\DATA", h), code::kOk);
  Handle other = kNoHandle;
  // The second open drops the size kept for h, so both queries go to fstat and each file must
  // report its own size, 3 and 15.
  ASSERT_EQ(files.OpenRecords("local", other), code::kOk);
  ASSERT_EQ(files.FileSize(other, size), code::kOk);
  EXPECT_EQ(size, 3);
  ASSERT_EQ(files.FileSize(h, size), code::kOk);
  EXPECT_EQ(size, 15);
  files.CloseRecords(other);
  files.CloseRecords(h);
}

class ProgramLogTest : public FreshFolder {
 protected:
  // Runs the built program in the current folder, input at its end, output to an unnamed
  // file; the exit code, or -1 when it did not end by itself within a minute.
  static int Run(bool as_nobody) {
    // Opened before the fork, so the child needs no path lookup after it may have given up root;
    // O_PATH is enough for fexecve.
    int program = open(KORVO_BINARY, O_PATH | O_CLOEXEC);
    int out = open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    int none = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (program < 0 || out < 0 || none < 0) return -2;
    pid_t pid = fork();
    if (pid == 0) {
      // The copies dup2 makes do not inherit close-on-exec, so 0, 1 and 2 survive the exec while
      // the descriptors opened above do not. The exit codes 121, 120 and 127 tell which step
      // failed in the child.
      if (dup2(none, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(121);
      if (as_nobody && geteuid() == 0 &&
          (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
        _exit(120);
      char name[] = "korvo";
      char* argv[] = {name, nullptr};
      fexecve(program, argv, environ);
      _exit(127);
    }
    close(program);
    close(out);
    close(none);
    int status = 0;
    for (int turn = 0; turn < 600; ++turn) {
      // WNOHANG returns at once while the child still runs, so the loop can give up after 600
      // turns of a tenth of a second. A child ended by a signal gives -1.
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      const timespec tenth = {0, 100'000'000};
      nanosleep(&tenth, nullptr);
    }
    kill(pid, SIGKILL);
    // Collects the killed child, which would otherwise remain as a zombie while the tests run.
    waitpid(pid, &status, 0);
    return -1;
  }

  static std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The search resumes two bytes on, past the CR LF. For "a\r\nb\r\n" it yields "a" and "b" and
    // leaves start at 6, the size of the text; an unfinished last line leaves start short of the
    // size.
    for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(bytes.substr(start, end - start));
    EXPECT_EQ(start, bytes.size()) << "text after the last CR LF";
    return lines;
  }
};

TEST_F(ProgramLogTest, TwoRunsMakeTwoLogsWithTheHeader) {
  ASSERT_EQ(Run(false), 0);
  const std::string first = Bytes("korvo001.txt");
  ASSERT_EQ(Run(false), 0);
  EXPECT_TRUE(Exists("korvo002.txt"));
  EXPECT_EQ(Bytes("korvo001.txt"), first);
  // The first line feed must belong to the first CR LF. With neither present, npos + 1 wraps to 0,
  // which differs from npos, so the check still fails.
  EXPECT_EQ(first.find('\n'), first.find("\r\n") + 1) << "a line feed without its carriage return";

  std::vector<std::string> lines = Lines(first);
  // Has to stop the test when it fails, because the fixed indexes up to 8 below would run past the
  // end of a shorter log.
  ASSERT_GE(lines.size(), 10u);
  const char* header[] = {
      "Korvo v0.39, released 22nd May 2009  by the Korvo team",
      "korvo.invalid",
      "download actual version at: korvo.invalid/download",
      "distributed by the Korvo team",
      "korvo.invalid",
      "download actual version at: korvo.invalid/download",
  };
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(lines[i], header[i]) << "line " << i + 1;
  EXPECT_TRUE(std::regex_match(lines[6], std::regex(R"(Log created \d{4}/\d\d/\d\d \d{1,2}:\d\d:\d\d)")))
      << lines[6];
  EXPECT_EQ(lines[7], "");
  EXPECT_EQ(lines[8], "");
  if (lines.back().empty()) lines.pop_back();  // the benchmark ending leaves one empty line
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex(R"(Run taken \d+s, \d+ms)"))) << lines.back();
}

TEST_F(ProgramLogTest, RunFillsTheGapAndLeavesOtherLogsAlone) {
  Put("korvo001.txt", "first log\r\n");
  // The length is given because of the embedded zero byte: 5 + 1 + 3 = 9. Without it the string
  // would end after "third".
  Put("korvo003.txt", std::string("third\0log", 9));
  Put("korvo", "the program");  // the scratch file's name, when run from its own folder
  ASSERT_EQ(Run(false), 0);
  EXPECT_EQ(Bytes("korvo"), "the program");
  EXPECT_EQ(Bytes("korvo001.txt"), "first log\r\n");
  EXPECT_EQ(Bytes("korvo003.txt"), std::string("third\0log", 9));
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the log begins with this text.
  EXPECT_EQ(Bytes("korvo002.txt").rfind("Korvo v0.39", 0), 0u);
}

}  // namespace
}  // namespace korvo::linux_pc
