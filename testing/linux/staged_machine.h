// Linux tests: a machine's /proc, /sys and /dev staged in a scratch folder, and ISO images
// made with genisoimage at test time.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/regs.h"

namespace korvo::linux_pc::testing {

// A fresh folder under the system's temporary folder, removed with all it holds.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvo-cd-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Runs a program with its arguments, output silenced; its exit status, or -1.
inline int RunQuiet(const std::vector<std::string>& argv) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
      dup2(null_fd, 1);
      dup2(null_fd, 2);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

inline bool HaveProgram(const std::string& name) {
  return RunQuiet({"sh", "-c", "command -v " + name}) == 0;
}

// The abstract field as genisoimage fills it for "-abstract ABSTRACT.TXT".
inline std::string ExpectedAbstract() {
  std::string a = "ABSTRACT.TXT";
  a.resize(37, ' ');
  return a;
}

// An ISO image with volume identifier KORVOTEST and abstract ABSTRACT.TXT; false on failure.
inline bool MakeIso(const ScratchDir& scratch, const std::string& iso) {
  std::string content = scratch / "iso-content";
  WriteFile(content + "/ABSTRACT.TXT", "abstract\n");
  WriteFile(content + "/DATA.BIN", std::string(70000, 'x'));
  return RunQuiet({"genisoimage", "-quiet", "-o", iso, "-V", "KORVOTEST", "-abstract", "ABSTRACT.TXT",
                   content}) == 0;
}

// A register record with every field set to a distinct value.
inline Regs Poisoned() {
  Regs r;
  r.AX() = 0x1111;
  r.BX() = 0x2222;
  r.CX() = 0x3333;
  r.DX() = 0x4444;
  r.BP = 0x5555;
  r.SI = 0x6666;
  r.DI = 0x7777;
  r.DS = 0x8888;
  r.ES = 0x9999;
  r.Flags = 0xAAAA;
  return r;
}

inline bool SameRegs(const Regs& a, const Regs& b) {
  return a.A.X == b.A.X && a.B.X == b.B.X && a.C.X == b.C.X && a.D.X == b.D.X && a.BP == b.BP &&
         a.SI == b.SI && a.DI == b.DI && a.DS == b.DS && a.ES == b.ES && a.Flags == b.Flags;
}

}  // namespace korvo::linux_pc::testing
