// Linux fuzzing: DOS paths resolved, opened and listed below a staged medium's root, which holds
// links out of it; nothing opened may lie outside the root's own tree.
#include <fcntl.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/beneath.h"
#include "platform/linux/dos_path.h"
#include "platform/linux/folder_listing.h"
#include "platform/linux/unit_files.h"
#include "base/types.h"
#include "fuzz/fuzz_checks.h"

namespace korvo::linux_pc {
namespace {

namespace fs = std::filesystem;

// Runs DOS paths against a small staged tree and aborts as soon as one leads out of it. Stage
// builds the tree once, with links that point outside, a loop and a FIFO, and records its inodes
// and names here. Each input then goes through CheckResolver, CheckOpen and CheckList; the first
// two hand what was opened to RequireInside, the last compares listed names with the record. The
// tree must stay unchanged after Stage, because the record is not taken again.
struct Staged {
  std::string base;  // holds "secret" beside the root
  std::string root;
  int root_fd = -1;
  std::set<std::pair<dev_t, ino_t>> inside;  // every inode of the root's tree, links not followed
  std::set<std::string> names;
};
Staged staged;

using korvo::fuzzing::Require;

// Runs as an exit handler. It is registered after staged was constructed, so it runs before staged
// is destroyed and base can still be read.
void RemoveStaged() {
  std::error_code ignored;  // remove_all never follows the links staged here
  if (!staged.base.empty()) fs::remove_all(staged.base, ignored);
}

void File(const std::string& rel, const std::string& content) {
  fs::path at = fs::path(staged.root) / rel;
  fs::create_directories(at.parent_path());
  std::ofstream(at, std::ios::binary) << content;
}

// Makes no folders, unlike File: a link in BOOT can be staged only after a file has created BOOT.
void Link(const std::string& rel, const char* target) {
  Require(symlink(target, (staged.root + "/" + rel).c_str()) == 0, "cannot stage a link");
}

void Stage() {
  const char* tmp = getenv("TMPDIR");
  // mkdtemp writes the final name over the X's, so the string has to be writable. An empty TMPDIR
  // counts as unset.
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/korvo-beneath-fuzz-XXXXXX";
  Require(mkdtemp(pattern.data()) != nullptr, "cannot make the staging folder");
  // The kernel names descriptors by their real path: no link in TMPDIR may hide it.
  char* real = realpath(pattern.c_str(), nullptr);
  Require(real != nullptr, "cannot find the staging folder's real path");
  staged.base = real;
  free(real);
  atexit(RemoveStaged);
  staged.root = staged.base + "/root";
  std::ofstream(staged.base + "/secret") << "outside the medium";
  File("BOOT/ISOLINUX/ISOLINUX.BIN", std::string(100, 'i'));
  File("BOOT/README.TXT", "hello");
  File("DOCS/A/B/DEEP.TXT", "deep");
  File(".HIDDEN/X", "x");
  File("WITH BLANK", "blank");
  Link("ROOT", "/");
  Link("UP", "..");
  Link("SECRET", "../secret");
  Link("BOOT/ETC", "/etc");
  Link("BOOT/BACK", "../..");
  Link("LOOP1", "LOOP2");
  Link("LOOP2", "LOOP1");
  Require(mkfifo((staged.root + "/FIFO").c_str(), 0644) == 0, "cannot stage a FIFO");
  // O_PATH gives a descriptor that only marks the place from which names are resolved. It stays
  // open for all inputs.
  staged.root_fd = open(staged.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  Require(staged.root_fd >= 0, "cannot open the staged root");

  struct stat st;
  Require(lstat(staged.root.c_str(), &st) == 0, "cannot look at the staged root");
  // The iterator below does not yield the folder it starts from, so the root is entered by hand; a
  // path may resolve to the root itself.
  staged.inside.insert({st.st_dev, st.st_ino});
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(staged.root)) {
    // lstat records a link's own inode, and the iterator does not descend into linked folders.
    // Otherwise ROOT, which points to /, would make the whole system count as inside.
    Require(lstat(e.path().c_str(), &st) == 0, "cannot look at a staged entry");
    staged.inside.insert({st.st_dev, st.st_ino});
    // Bare names without their folder, so CheckList can tell that a name was staged somewhere, not
    // in which folder.
    staged.names.insert(e.path().filename().string());
  }
}

// Both by inode and by the kernel's name for the descriptor.
void RequireInside(int fd) {
  struct stat st;
  Require(fstat(fd, &st) == 0, "cannot look at an opened descriptor");
  Require(staged.inside.count({st.st_dev, st.st_ino}) == 1, "opened something outside the root");
  char where[4096];
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = readlink(proc.c_str(), where, sizeof where);
  Require(n > 0, "cannot read the descriptor's path");
  std::string path(where, static_cast<size_t>(n));
  // The prefix alone is not enough: a sibling such as root2 begins with root too, so the next
  // character must be a slash unless the path ends there.
  Require(path.compare(0, staged.root.size(), staged.root) == 0 &&
              (path.size() == staged.root.size() || path[staged.root.size()] == '/'),
          "opened a path outside the root");
}

// Returns the result code; an opened descriptor is checked and closed.
int Resolve(const std::vector<std::string>& parts, int flags, BeneathMode mode) {
  // The code is returned even on failure, so that CheckResolver can compare how the two modes
  // refuse a path as well as how they accept it.
  int fd = -1;
  int result = OpenBeneath(staged.root_fd, parts, flags, fd, mode);
  if (result != code::kOk) return result;
  RequireInside(fd);
  close(fd);
  return result;
}

void CheckResolver(const Text& path) {
  uint8_t drive = 0;
  std::vector<std::string> folders;
  std::string last;
  if (!SplitDosPath(path, drive, folders, last)) return;
  std::vector<std::string> parts = folders;
  parts.push_back(last);
  // Without O_NONBLOCK, opening the staged FIFO to read would wait for a writer and hang the run.
  // O_NOCTTY keeps a terminal from becoming the process's controlling one.
  const int file_flags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
  const int folder_flags = O_RDONLY | O_DIRECTORY;
  // The stepwise walk stands in for openat2 on older kernels: the two must agree.
  Require(Resolve(parts, file_flags, BeneathMode::kAuto) == Resolve(parts, file_flags, BeneathMode::kStepwise),
          "openat2 and the stepwise walk disagree on a file");
  Require(Resolve(folders, folder_flags, BeneathMode::kAuto) ==
              Resolve(folders, folder_flags, BeneathMode::kStepwise),
          "openat2 and the stepwise walk disagree on a folder");
}

void CheckOpen(const Text& path) {
  Handle handle = kNoHandle;
  int result = OpenBelowRoot(staged.root_fd, path, handle);
  if (result != code::kOk) {
    // handle began as kNoHandle, so any other value here was set by the failed call and would
    // leak.
    Require(handle == kNoHandle, "a failed open left a handle");
    return;
  }
  RequireInside(handle);
  struct stat st;
  Require(fstat(handle, &st) == 0 && S_ISREG(st.st_mode), "opened something that is not a file");
  close(handle);
}

void CheckList(const Text& path) {
  Text label = "KORVOFUZ.Z";
  std::vector<SearchEntry> out;
  if (ListBelowRoot(staged.root_fd, path, &label, out) != code::kOk) return;
  Require(out.size() <= kMaxFolderEntries, "a listing longer than its bound");
  for (const SearchEntry& e : out) {
    std::string name(e.Name.Data(), e.Name.Length());
    // The dot entries and the label are allowed by name because the iterator in Stage never yields
    // the former and the latter is handed in above.
    Require(name == "." || name == ".." || e.Name == label || staged.names.count(name) == 1,
            "listed a name not on the medium");
  }
}

}  // namespace
}  // namespace korvo::linux_pc

// libFuzzer calls this once before the first input, so all inputs share one staged tree.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korvo::linux_pc::Stage();
  return 0;
}

// The input is what follows "D:\" in a DOS path.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvo::linux_pc;
  if (size > korvo::Text::kMax) return 0;
  korvo::Text path = "D:\\";
  path.Append(reinterpret_cast<const char*>(data), static_cast<uint16_t>(size));
  CheckResolver(path);
  CheckOpen(path);
  CheckList(path);
  return 0;
}
