// Linux tests: tmux, a real terminal that keeps a screen the test can read back, on a server
// of the test's own so that no one else's sessions are touched.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "testing/shared/scratch.h"

namespace korvo::linux_pc::testing {

class Tmux {
 public:
  Tmux() : tmux_("tmux -L korvo-screen-" + std::to_string(getpid()) + " ") {}
  ~Tmux() { Shell(tmux_ + "kill-server 2>/dev/null"); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  static bool Present() { return system("command -v tmux >/dev/null 2>&1") == 0; }

  // One session of width x height cells running command in folder.
  bool Start(int width, int height, const std::string& folder, const std::string& command) {
    std::string line = tmux_ + "new-session -d -s k -x " + std::to_string(width) + " -y " +
                       std::to_string(height) + " -c " + korvo::testkit::Quote(folder) + " " +
                       korvo::testkit::Quote(command);
    return system(line.c_str()) == 0;
  }
  // The screen's rows, with their colours as SGR sequences when colours.
  std::string Capture(bool colours) { return Shell(tmux_ + "capture-pane -p " + (colours ? "-e " : "") + "-t k"); }
  bool WaitFor(const std::string& wanted, int ms) {
    for (int waited = 0; waited < ms; waited += 20) {
      if (Capture(false).find(wanted) != std::string::npos) return true;
      usleep(20000);
    }
    return false;
  }
  std::string Ask(const std::string& format) {
    std::string got = Shell(tmux_ + "display -p -t k " + korvo::testkit::Quote(format));
    while (!got.empty() && got.back() == '\n') got.pop_back();
    return got;
  }

 private:
  static std::string Shell(const std::string& command) {
    std::string got;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return got;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) got.append(chunk, n);
    pclose(p);
    return got;
  }

  std::string tmux_;
};

}  // namespace korvo::linux_pc::testing
