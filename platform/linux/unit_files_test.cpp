#include "platform/linux/unit_files.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "testing/linux/fuse_mount.h"
#include "testing/linux/staged_machine.h"
#include "testing/linux/staged_medium.h"
#include "testing/linux/syscall_count.h"

namespace korvo::linux_pc {
namespace {

using testing::StagedMedium;

constexpr int64_t kAnySize = -1;  // folder sizes differ between file systems

struct Want {
  const char* name;
  uint8_t attribute;
  int64_t size;
};

std::string S(const Text& t) { return std::string(t.Data(), t.Length()); }

// A search that blocks would hang the run: end the test program instead.
struct Watchdog {
  Watchdog() { alarm(60); }
  ~Watchdog() { alarm(0); }
};

int OpenFds() {
  int n = 0;
  for (auto& e : std::filesystem::directory_iterator("/proc/self/fd")) n += e.path().empty() ? 0 : 1;
  return n;
}

// The leading entries in this order, then the rest in any order, and nothing else.
void ExpectListing(const std::vector<SearchEntry>& got, const std::vector<Want>& leading,
                   const std::vector<Want>& rest, const std::string& what) {
  ASSERT_EQ(got.size(), leading.size() + rest.size()) << what;
  for (size_t i = 0; i < leading.size(); ++i) {
    EXPECT_EQ(S(got[i].Name), leading[i].name) << what;
    EXPECT_EQ(got[i].Attribute, leading[i].attribute) << what << " " << leading[i].name;
    EXPECT_EQ(got[i].Size, leading[i].size) << what << " " << leading[i].name;
  }
  std::map<std::string, const SearchEntry*> by_name;
  for (size_t i = leading.size(); i < got.size(); ++i) by_name[S(got[i].Name)] = &got[i];
  for (const Want& w : rest) {
    auto it = by_name.find(w.name);
    ASSERT_NE(it, by_name.end()) << what << ": " << w.name << " missing";
    EXPECT_EQ(it->second->Attribute, w.attribute) << what << " " << w.name;
    if (w.size != kAnySize) {
      EXPECT_EQ(it->second->Size, w.size) << what << " " << w.name;
    }
  }
}

// The root of the common tree, whatever file system holds it.
const std::vector<Want> kCommonRoot = {
    {"BOOT", 16, kAnySize},    {".hidden", 18, kAnySize}, {".dotfile", 34, 2},
    {"a", 16, kAnySize},       {"a\\b", 16, kAnySize},    {"with blank", 32, 5},
    {"link_root", 32, 0},      {"loop1", 32, 0},          {"loop2", 32, 0},
    {"up", 32, 0},             {"fifo", 4, 0},
};

// Paths that must fail on the common tree, with the code.
struct Refused {
  const char* path;
  int expected;
};
const std::vector<Refused> kRefusedSearches = {
    {"D:\\..\\*.*", code::kPathNotFound},
    {"D:\\.\\*.*", code::kPathNotFound},
    {"D:\\\\*.*", code::kPathNotFound},            // an empty part
    {"D:\\BOOT\\..\\..\\*.*", code::kPathNotFound},
    {"D:\\link_root\\*.*", code::kPathNotFound},   // a link to "/"
    {"D:\\link_root\\etc\\*.*", code::kPathNotFound},
    {"D:\\loop1\\*.*", code::kPathNotFound},
    {"D:\\up\\*.*", code::kPathNotFound},          // a link to ".."
    {"D:\\BOOT\\readme.txt\\*.*", code::kPathNotFound},
    {"D:\\fifo\\*.*", code::kPathNotFound},
    {"D:\\missing\\*.*", code::kPathNotFound},
    {"D:\\", code::kPathNotFound},                 // no pattern
    {"D:", code::kPathNotFound},
};
const std::vector<Refused> kRefusedOpens = {
    {"D:\\fifo", code::kAccessDenied},  // opens without blocking, then is turned away
    {"D:\\BOOT", code::kAccessDenied},
    {"D:\\link_root", code::kPathNotFound},
    {"D:\\link_root\\etc\\passwd", code::kPathNotFound},
    {"D:\\loop1", code::kPathNotFound},
    {"D:\\..\\secret", code::kPathNotFound},
    {"D:\\up\\secret", code::kPathNotFound},
    {"D:\\BOOT\\.\\readme.txt", code::kPathNotFound},
    {"D:\\a\\b\\backslash_file", code::kPathNotFound},  // a\b is asked for as a/b
    {"D:\\missing", code::kPathNotFound},
    {"D:\\", code::kPathNotFound},
};

class StagedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(medium_.Ok());
    medium_.StageCommon();
  }
  int List(const std::string& pattern, std::vector<SearchEntry>& out, const Text* label = nullptr) {
    return ListBelowRoot(medium_.RootFd(), Text(pattern.c_str()), label, out);
  }
  StagedMedium medium_;
  Watchdog watchdog_;
};

TEST_F(StagedFolderTest, ListsEntriesAsDosShowsACd) {
  medium_.Sized("big", 4294967296ll);  // a DVD file past 32 bits
  std::vector<Want> root = kCommonRoot;
  root.push_back({"big", 32, 4294967296ll});
  Text label("KORVOTES.T");
  struct Case {
    const char* pattern;
    const Text* label;
    std::vector<Want> leading;
    std::vector<Want> rest;
  } cases[] = {
      {"D:\\*.*", nullptr, {}, root},
      {"D:\\*.*", &label, {{"KORVOTES.T", 8, 0}}, root},
      {"d:\\BOOT\\*.*", &label, {{".", 16, 0}, {"..", 16, 0}},
       {{"ISOLINUX", 16, kAnySize}, {"readme.txt", 32, 5}}},
      {"D:\\BOOT\\ISOLINUX\\*.*", nullptr, {{".", 16, 0}, {"..", 16, 0}}, {{"isolinux.bin", 32, 100}}},
      {"D:\\.hidden\\*.*", nullptr, {{".", 18, 0}, {"..", 18, 0}}, {{"x", 32, 1}}},
      // The core asks for a folder named "a\b" this way: it names a/b, still below the root.
      {"D:\\a\\b\\*.*", nullptr, {{".", 16, 0}, {"..", 16, 0}}, {{"ab_file", 32, 2}}},
      {"D:\\BOOT\\*.TXT", nullptr, {}, {{"readme.txt", 32, 5}}},
      {"D:\\*.BIN", &label, {}, {}},
      {"D:\\*.T", &label, {{"KORVOTES.T", 8, 0}}, {}},
  };
  for (const Case& c : cases) {
    std::vector<SearchEntry> out;
    ASSERT_EQ(List(c.pattern, out, c.label), code::kOk) << c.pattern;
    ExpectListing(out, c.leading, c.rest, c.pattern);
  }
}

TEST_F(StagedFolderTest, RefusesPathsThatLeaveOrDoNotExist) {
  for (const Refused& r : kRefusedSearches) {
    std::vector<SearchEntry> out(3);
    EXPECT_EQ(List(r.path, out), r.expected) << r.path;
    EXPECT_TRUE(out.empty()) << r.path;
  }
}

TEST_F(StagedFolderTest, OpensOnlyRegularFilesBelowTheRoot) {
  medium_.Sized("big", 4294967296ll);
  medium_.RootFd();
  int fds = OpenFds();
  struct Opened {
    const char* path;
    int64_t size;
  } opened[] = {{"D:\\BOOT\\readme.txt", 5}, {"D:\\a\\b\\ab_file", 2}, {"D:\\big", 4294967296ll}};
  for (const Opened& o : opened) {
    Handle h = kNoHandle;
    ASSERT_EQ(OpenBelowRoot(medium_.RootFd(), Text(o.path), h), code::kOk) << o.path;
    struct stat st;
    ASSERT_EQ(fstat(h, &st), 0);
    EXPECT_EQ(st.st_size, o.size) << o.path;
    EXPECT_EQ(fcntl(h, F_GETFL) & O_ACCMODE, O_RDONLY);
    close(h);
  }
  for (const Refused& r : kRefusedOpens) {
    Handle h = 7;
    EXPECT_EQ(OpenBelowRoot(medium_.RootFd(), Text(r.path), h), r.expected) << r.path;
    EXPECT_EQ(h, kNoHandle) << r.path;
    if (h >= 0 && h != 7) close(h);
  }
  EXPECT_EQ(OpenFds(), fds);  // every refused open was closed again
}

TEST_F(StagedFolderTest, WalksDeepNestingUpToTheCoresPathLimit) {
  std::string deep;
  for (int i = 0; i < 100; ++i) deep += "n/";
  medium_.File(deep + "leaf", "1");
  std::string pattern = "D:\\";
  for (int i = 0; i < 100; ++i) pattern += "n\\";
  std::vector<SearchEntry> out;
  ASSERT_EQ(List(pattern + "*.*", out), code::kOk) << pattern.size();
  ExpectListing(out, {{".", 16, 0}, {"..", 16, 0}}, {{"leaf", 32, 1}}, "100 levels");

  // Past 255 characters the core cuts the path: here right after a backslash, no pattern left.
  std::string long_path;
  for (int i = 0; i < 30; ++i) long_path += "abcdefgh/";
  medium_.Folder(long_path);
  Text cut("D:\\");
  for (int i = 0; i < 30; ++i) cut.Append("abcdefgh\\");
  cut.Append("*.*");
  ASSERT_EQ(cut.Length(), 255);
  EXPECT_EQ(ListBelowRoot(medium_.RootFd(), cut, nullptr, out), code::kPathNotFound);
  Text fits("D:\\");
  for (int i = 0; i < 27; ++i) fits.Append("abcdefgh\\");
  fits.Append("*.*");
  ASSERT_EQ(ListBelowRoot(medium_.RootFd(), fits, nullptr, out), code::kOk);
  ExpectListing(out, {{".", 16, 0}, {"..", 16, 0}}, {{"abcdefgh", 16, kAnySize}}, "27 levels");
}

// CI runs as root, which reads every folder: the refusals are seen as user nobody.
TEST_F(StagedFolderTest, RefusesWhatTheUserMayNotRead) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become nobody";
  medium_.File("locked/inner/f", "x");
  medium_.File("locked/f", "x");
  medium_.File("noexec/f", "x");
  medium_.File("secret_file", "x");
  chmod(medium_.At("locked").c_str(), 0700);
  chmod(medium_.At("noexec").c_str(), 0744);  // readable, not searchable
  chmod(medium_.At("secret_file").c_str(), 0600);
  std::string root = medium_.Root();
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    int fd = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) _exit(101);
    std::vector<SearchEntry> out;
    Handle h = kNoHandle;
    struct Check {
      int got;
      int expected;
    } checks[] = {
        {ListBelowRoot(fd, "D:\\locked\\*.*", nullptr, out), code::kAccessDenied},
        {ListBelowRoot(fd, "D:\\locked\\inner\\*.*", nullptr, out), code::kAccessDenied},
        {OpenBelowRoot(fd, "D:\\locked\\f", h), code::kAccessDenied},
        {OpenBelowRoot(fd, "D:\\secret_file", h), code::kAccessDenied},
        {ListBelowRoot(fd, "D:\\noexec\\*.*", nullptr, out), code::kOk},
        {static_cast<int>(out.size()), 3},  // ".", ".." and f, known by its type alone
        {ListBelowRoot(fd, "D:\\*.*", nullptr, out), code::kOk},
    };
    for (size_t i = 0; i < sizeof checks / sizeof checks[0]; ++i)
      if (checks[i].got != checks[i].expected) _exit(static_cast<int>(1 + i));
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "failing check (1-based; 100+ = could not become nobody)";
}

using testing::RunQuiet;

// The medium's tree made an ISO image and mounted through fuseiso at base/mnt, with the
// machine's view of it staged in base so that the unit table finds it as unit D. Empty when
// mounted, else why not.
std::string MountImage(StagedMedium& medium, testing::FuseMount& mount) {
  std::string base = medium.Base();
  std::string image = base + "/disc.iso";
  std::string dir = base + "/mnt";
  mkdir(dir.c_str(), 0755);
  if (RunQuiet({"genisoimage", "-quiet", "-R", "-V", "KORVOTEST", "-o", image, medium.Root()}) != 0)
    return "genisoimage is missing or failed";
  std::string why;
  if (!mount.Mount(image, dir, why)) return why;
  for (const char* sub : {"/proc/self", "/sys", "/dev"}) std::filesystem::create_directories(base + sub);
  std::ofstream(base + "/proc/self/mountinfo") << "36 25 0:32 / " << dir << " rw,nosuid,nodev,relatime - fuse.fuseiso "
                                               << image << " rw,user_id=0,group_id=0\n";
  return "";
}

// An ISO image of the common tree mounted through fuseiso, with the machine's view of it
// staged so that the unit table finds it as unit D.
class FuseIsoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    staged_ = new StagedMedium;
    if (!staged_->Ok()) return Skip("no scratch folder");
    staged_->StageCommon();
    mount_ = new testing::FuseMount;
    std::string why = MountImage(*staged_, *mount_);
    if (!why.empty()) return Skip(why);
  }
  static void TearDownTestSuite() {
    delete mount_;  // before the folder it is mounted in
    mount_ = nullptr;
    delete staged_;
    staged_ = nullptr;
  }
  static void Skip(const std::string& reason) { skip_ = reason; }

  // The file opens read-only with its size and content, and seeks.
  void ExpectOpens(const char* name, const std::string& content) {
    Handle h = kNoHandle;
    int64_t size = -1;
    ASSERT_EQ(files_->OpenRecords(name, h, size), code::kOk) << name;
    EXPECT_EQ(size, static_cast<int64_t>(content.size())) << name;
    EXPECT_EQ(fcntl(h, F_GETFL) & O_ACCMODE, O_RDONLY) << name;
    char buffer[16] = {};
    EXPECT_EQ(read(h, buffer, sizeof buffer), static_cast<ssize_t>(content.size())) << name;
    EXPECT_EQ(std::string(buffer), content) << name;
    EXPECT_EQ(lseek(h, 1, SEEK_SET), 1) << name;
    close(h);
  }

  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
    std::string base = staged_->Base();
    table_ = std::make_unique<UnitTable>(base + "/proc", base + "/sys", base + "/dev");
    const LinuxUnit* d = table_->Find(3);
    if (d == nullptr || d->MountPoint != base + "/mnt") GTEST_SKIP() << "the unit table does not find the staged image";
    files_ = std::make_unique<UnitFiles>(*table_);
  }

  static StagedMedium* staged_;
  static testing::FuseMount* mount_;
  static std::string skip_;
  std::unique_ptr<UnitTable> table_;
  std::unique_ptr<UnitFiles> files_;
  Watchdog watchdog_;
};

StagedMedium* FuseIsoTest::staged_ = nullptr;
testing::FuseMount* FuseIsoTest::mount_ = nullptr;
std::string FuseIsoTest::skip_;

TEST_F(FuseIsoTest, ListsTheImageWithItsLabelFirst) {
  std::vector<Want> root = kCommonRoot;
  struct Case {
    const char* pattern;
    std::vector<Want> leading;
    std::vector<Want> rest;
  } cases[] = {
      {"D:\\*.*", {{"KORVOTES.T", 8, 0}}, root},
      {"D:\\BOOT\\*.*", {{".", 16, 0}, {"..", 16, 0}}, {{"ISOLINUX", 16, 2048}, {"readme.txt", 32, 5}}},
      {"D:\\.hidden\\*.*", {{".", 18, 0}, {"..", 18, 0}}, {{"x", 32, 1}}},
      {"D:\\a\\b\\*.*", {{".", 16, 0}, {"..", 16, 0}}, {{"ab_file", 32, 2}}},
      {"D:\\*.TXT", {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<SearchEntry> out;
    ASSERT_EQ(files_->List(c.pattern, out), code::kOk) << c.pattern;
    ExpectListing(out, c.leading, c.rest, c.pattern);
  }
}

TEST_F(FuseIsoTest, RefusesWhatLeavesTheImage) {
  std::vector<Refused> searches = kRefusedSearches;
  searches.push_back({"E:\\*.*", code::kPathNotFound});  // no such unit
  for (const Refused& r : searches) {
    std::vector<SearchEntry> out(2);
    EXPECT_EQ(files_->List(r.path, out), r.expected) << r.path;
    EXPECT_TRUE(out.empty()) << r.path;
  }
  // Each refusal comes between two opens of a good file, so that the path worked out for one
  // name never serves another.
  for (const Refused& r : kRefusedOpens) {
    ExpectOpens("D:\\BOOT\\readme.txt", "hello");
    Handle h = 9;
    int64_t size = 7;
    EXPECT_EQ(files_->OpenRecords(r.path, h, size), r.expected) << r.path;
    EXPECT_EQ(h, kNoHandle) << r.path;
    EXPECT_EQ(size, 0) << r.path;
    if (h >= 0 && h != 9) close(h);
    ExpectOpens("D:\\BOOT\\readme.txt", "hello");
  }
}

TEST_F(FuseIsoTest, OpensFilesForTheBenchmarksOverAndOver) {
  const std::pair<const char*, const char*> files[] = {
      {"D:\\BOOT\\readme.txt", "hello"}, {"D:\\BOOT\\readme.txt", "hello"}, {"D:\\a\\b\\ab_file", "ab"},
      {"d:\\with blank", "blank"},       {"D:\\with blank", "blank"},       {"D:\\BOOT\\readme.txt", "hello"},
  };
  for (const auto& [name, content] : files) ExpectOpens(name, content);
}

// 20,000 files in one folder, listed from a plain folder and through fuseiso: about one system
// call for each (its stat), so that a listing that retries, reads the folder again or looks
// at each entry twice fails on a machine of any speed.
TEST(ManyFilesTest, ListsTwentyThousandFilesWithAboutOneCallEach) {
  constexpr long kFiles = 20000;
  // The stats, the folder's reads and opens, and the growth of the list.
  constexpr long kMostCalls = kFiles + kFiles / 20;
  StagedMedium medium;
  ASSERT_TRUE(medium.Ok());
  medium.Folder("many");
  for (long i = 0; i < kFiles; ++i) {
    int fd = open(medium.At("many/f" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  auto listed = [](const std::function<int(std::vector<SearchEntry>&)>& list) {
    std::vector<SearchEntry> out;
    return list(out) == code::kOk && out.size() == static_cast<size_t>(kFiles + 2) ? 0 : 1;
  };
  int root = medium.RootFd();
  testing::SyscallCount staged = testing::CountSyscalls(
      [&] { return listed([&](std::vector<SearchEntry>& out) { return ListBelowRoot(root, "D:\\many\\*.*", nullptr, out); }); });
  if (staged.Calls < 0) GTEST_SKIP() << "this process cannot trace its child";
  EXPECT_EQ(staged.Exit, 0) << "the plain folder was not listed whole";
  EXPECT_LE(staged.Calls, kMostCalls) << "the plain folder";
  RecordProperty("staged_calls", std::to_string(staged.Calls));

  testing::FuseMount mount;
  std::string why = MountImage(medium, mount);
  if (!why.empty()) GTEST_SKIP() << why << ": the fuseiso listing was not tried";
  UnitTable table(medium.Base() + "/proc", medium.Base() + "/sys", medium.Base() + "/dev");
  UnitFiles files(table);
  testing::SyscallCount fused = testing::CountSyscalls(
      [&] { return listed([&](std::vector<SearchEntry>& out) { return files.List("D:\\many\\*.*", out); }); });
  EXPECT_EQ(fused.Exit, 0) << "the image was not listed whole";
  EXPECT_LE(fused.Calls, kMostCalls) << "through fuseiso";
  RecordProperty("fuseiso_calls", std::to_string(fused.Calls));
}

// A staged medium that the unit table finds as unit D, mounted (as mountinfo says) from the
// folder mounted_from of its file system: "/" for all of it.
class StagedUnit {
 public:
  explicit StagedUnit(const std::string& mounted_from) {
    std::string base = medium.Base();
    for (const char* sub : {"/proc/self", "/sys", "/dev"}) std::filesystem::create_directories(base + sub);
    std::ofstream(base + "/proc/self/mountinfo")
        << "36 25 0:99 " << mounted_from << " " << medium.Root() << " ro,relatime - iso9660 korvo-image ro\n";
    table = std::make_unique<UnitTable>(base + "/proc", base + "/sys", base + "/dev");
    files = std::make_unique<UnitFiles>(*table);
  }
  // The open's code; on 0 the content is read and the handle closed.
  int Open(const char* name, std::string& content) {
    content.clear();
    Handle h = kNoHandle;
    int64_t size = -1;
    int result = files->OpenRecords(name, h, size);
    if (result != code::kOk) return result;
    char buffer[64] = {};
    ssize_t n = read(h, buffer, sizeof buffer);
    content.assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    EXPECT_EQ(size, static_cast<int64_t>(content.size())) << name;
    close(h);
    return result;
  }
  void Move(const std::string& from, const std::string& to) {
    std::filesystem::rename(medium.At(from), medium.At(to));
  }
  StagedMedium medium;
  std::unique_ptr<UnitTable> table;
  std::unique_ptr<UnitFiles> files;
};

// The transfer benchmark's opens of one name, while its folder and file change between them:
// each open answers as a fresh one by the whole path would, or with the file that stayed in
// the folder it holds, and never lets a link, FIFO or folder through.
TEST(UnitFilesTest, OpensOneNameOverAndOverWhileItsFolderChanges) {
  StagedUnit unit("/");
  ASSERT_TRUE(unit.medium.Ok());
  unit.medium.File("dir/f.bin", "one");
  unit.medium.File("top.bin", "top");
  const char* name = "D:\\dir\\f.bin";
  std::string got;
  ASSERT_EQ(unit.Open(name, got), code::kOk);
  EXPECT_EQ(got, "one");
  int held = OpenFds();
  struct Step {
    const char* what;
    std::function<void(StagedMedium&)> change;
    int expected;
    const char* content;
  } steps[] = {
      {"unchanged", [](StagedMedium&) {}, code::kOk, "one"},
      {"the file replaced", [](StagedMedium& m) { m.File("dir/f.bin", "two"); }, code::kOk, "two"},
      {"a link in its place",
       [](StagedMedium& m) {
         std::filesystem::remove(m.At("dir/f.bin"));
         m.Link("dir/f.bin", "../../secret");
       },
       code::kPathNotFound, ""},
      {"a FIFO in its place",
       [](StagedMedium& m) {
         std::filesystem::remove(m.At("dir/f.bin"));
         m.Fifo("dir/f.bin");
       },
       code::kAccessDenied, ""},
      {"a folder in its place",
       [](StagedMedium& m) {
         std::filesystem::remove(m.At("dir/f.bin"));
         m.Folder("dir/f.bin");
       },
       code::kAccessDenied, ""},
      {"the folder removed", [](StagedMedium& m) { std::filesystem::remove_all(m.At("dir")); },
       code::kPathNotFound, ""},
      {"the folder a link", [](StagedMedium& m) { m.Link("dir", "."); }, code::kPathNotFound, ""},
      {"a new folder",
       [](StagedMedium& m) {
         std::filesystem::remove(m.At("dir"));
         m.File("dir/f.bin", "three");
       },
       code::kOk, "three"},
      // The held folder moves with its name; once the file is gone from it, the new one opens.
      {"the folder renamed, the name given to another",
       [](StagedMedium& m) {
         std::filesystem::rename(m.At("dir"), m.At("old"));
         m.File("dir/f.bin", "four");
         std::filesystem::remove(m.At("old/f.bin"));
       },
       code::kOk, "four"},
  };
  for (const Step& s : steps) {
    s.change(unit.medium);
    for (int again = 0; again < 2; ++again) {
      EXPECT_EQ(unit.Open(name, got), s.expected) << s.what;
      EXPECT_EQ(got, s.content) << s.what;
    }
  }
  EXPECT_EQ(OpenFds(), held) << "a folder descriptor was left behind";
  // Another name lets the folder go: a file at the root needs none.
  ASSERT_EQ(unit.Open("D:\\top.bin", got), code::kOk);
  EXPECT_EQ(OpenFds(), held - 1);
}

// Where the mount shows only part of its file system, the file's folder can be moved out of
// the mount's reach: it is then not found, as a fresh open by the whole path finds nothing.
TEST(UnitFilesTest, OnAMountOfPartOfAFileSystemAFolderMovedOutIsNotFollowed) {
  StagedUnit unit("/part");
  ASSERT_TRUE(unit.medium.Ok());
  unit.medium.File("dir/f.bin", "one");
  std::string got;
  ASSERT_EQ(unit.Open("D:\\dir\\f.bin", got), code::kOk);
  std::filesystem::rename(unit.medium.At("dir"), unit.medium.Base() + "/moved");
  EXPECT_EQ(unit.Open("D:\\dir\\f.bin", got), code::kPathNotFound);
  EXPECT_EQ(got, "");
}

// A drive with a disc that nobody mounted: its folders cannot be reached.
TEST(UnitFilesTest, AnUnmountedDiscHasNoPath) {
  StagedMedium staged;
  ASSERT_TRUE(staged.Ok());
  std::string base = staged.Base();
  std::filesystem::create_directories(base + "/proc/sys/dev/cdrom");
  std::filesystem::create_directories(base + "/proc/self");
  std::filesystem::create_directories(base + "/sys");
  std::filesystem::create_directories(base + "/dev");
  std::ofstream(base + "/proc/sys/dev/cdrom/info")
      << "CD-ROM information, Id: cdrom.c 3.20 2003/12/17\n\ndrive name:\t\tsr0\n";
  std::ofstream(base + "/proc/self/mountinfo") << "";
  std::ofstream(base + "/dev/sr0") << "";  // answers no drive status: taken as ready
  UnitTable table(base + "/proc", base + "/sys", base + "/dev");
  const LinuxUnit* d = table.Find(3);
  if (d == nullptr || !d->MountPoint.empty()) GTEST_SKIP() << "the unit table does not find the staged drive";
  UnitFiles files(table);
  std::vector<SearchEntry> out;
  EXPECT_EQ(files.List("D:\\*.*", out), code::kPathNotFound);
  Handle h = kNoHandle;
  int64_t size = 0;
  EXPECT_EQ(files.OpenRecords("D:\\FILE", h, size), code::kPathNotFound);
}

}  // namespace
}  // namespace korvo::linux_pc
