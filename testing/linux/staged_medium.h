// Linux tests: a medium's tree staged in a scratch folder, with a file beside its root that
// nothing below the root may reach.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace korvo::linux_pc::testing {

class StagedMedium {
 public:
  StagedMedium() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvo-medium-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    base_ = pattern;
    chmod(base_.c_str(), 0755);  // so that a test run as nobody can reach the root
    mkdir(Root().c_str(), 0755);
    File("../secret", "outside the medium");
  }
  ~StagedMedium() {
    if (root_fd_ >= 0) close(root_fd_);
    std::error_code ignored;  // remove_all never follows the links staged here
    if (!base_.empty()) std::filesystem::remove_all(base_, ignored);
  }
  StagedMedium(const StagedMedium&) = delete;
  StagedMedium& operator=(const StagedMedium&) = delete;

  bool Ok() const { return !base_.empty(); }
  std::string Base() const { return base_; }
  std::string Root() const { return base_ + "/root"; }
  std::string At(const std::string& rel) const { return Root() + "/" + rel; }

  void Folder(const std::string& rel) { std::filesystem::create_directories(At(rel)); }
  void File(const std::string& rel, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(At(rel)).parent_path());
    std::ofstream(At(rel), std::ios::binary) << content;
  }
  void Link(const std::string& rel, const std::string& target) {
    EXPECT_EQ(symlink(target.c_str(), At(rel).c_str()), 0) << rel;
  }
  void Fifo(const std::string& rel) { mkfifo(At(rel).c_str(), 0644); }
  // A sparse file: no blocks are written.
  void Sized(const std::string& rel, off_t size) {
    int fd = open(At(rel).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (ftruncate(fd, size) != 0) size = 0;
    close(fd);
  }

  // The root as the unit layer keeps it.
  int RootFd() {
    if (root_fd_ < 0) root_fd_ = open(Root().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return root_fd_;
  }

  // The tree most tests look at: names with a backslash and a blank, hidden entries, links
  // that point out of the root or at each other, a FIFO.
  void StageCommon() {
    File("BOOT/ISOLINUX/isolinux.bin", std::string(100, 'i'));
    File("BOOT/readme.txt", "hello");
    File(".hidden/x", "x");
    File(".dotfile", "12");
    File("a/b/ab_file", "ab");
    File("a\\b/backslash_file", "bs");
    File("with blank", "blank");
    Link("link_root", "/");
    Link("loop1", "loop2");
    Link("loop2", "loop1");
    Link("up", "..");
    Fifo("fifo");
  }

 private:
  std::string base_;
  int root_fd_ = -1;
};

}  // namespace korvo::linux_pc::testing
