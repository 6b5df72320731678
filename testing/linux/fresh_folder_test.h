// Linux tests: a fresh temporary folder made current for one test, and running a step as the
// unprivileged user nobody, since root ignores the permissions these tests are about.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace korvo::linux_pc::testing {

class FreshFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char form[] = "/tmp/korvo-files-XXXXXX";
    ASSERT_NE(mkdtemp(form), nullptr);
    folder_ = form;
    back_ = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(back_, 0);
    ASSERT_EQ(chdir(folder_.c_str()), 0);
  }

  void TearDown() override {
    if (back_ >= 0) {
      EXPECT_EQ(fchdir(back_), 0);
      close(back_);
    }
    chmod(folder_.c_str(), 0700);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  static void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }

  static std::string Bytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static bool Exists(const std::string& name) {
    struct stat st;
    return lstat(name.c_str(), &st) == 0;
  }

  static std::string LinkTarget(const std::string& name) {
    std::error_code e;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(name, e))
               ? std::filesystem::read_symlink(name, e).string()
               : std::string();
  }

  // body runs in a child as nobody; its result comes back as the exit code, 120 when the
  // change of user failed.
  static int AsNobody(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
      if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
        _exit(120);
      _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string folder_;
  int back_ = -1;
};

}  // namespace korvo::linux_pc::testing
