// Linux tests: a disc image mounted with fuseiso through testing/linux/fuseiso-mount.sh, the
// one place that knows how, and unmounted on every way out of the test.
#pragma once

#include <cstdio>
#include <string>

#include "testing/shared/scratch.h"

namespace korvo::linux_pc::testing {

class FuseMount {
 public:
  FuseMount() = default;
  ~FuseMount() { Unmount(); }
  FuseMount(const FuseMount&) = delete;
  FuseMount& operator=(const FuseMount&) = delete;

  static std::string Helper() { return std::string(KORVO_SOURCE_DIR) + "/testing/linux/fuseiso-mount.sh"; }

  // True once dir is the mount; else why holds the helper's reason.
  bool Mount(const std::string& image, const std::string& dir, std::string& why) {
    Unmount();
    std::string errors = dir + ".why";
    int status = korvo::testkit::RunQuiet(
        {"sh", "-c", korvo::testkit::Quote(Helper()) + " " + korvo::testkit::Quote(image) + " " +
                         korvo::testkit::Quote(dir) + " 2>" + korvo::testkit::Quote(errors)});
    why = korvo::testkit::ReadAll(errors);
    std::remove(errors.c_str());
    if (status != 0) {
      if (why.empty()) why = "fuseiso-mount.sh failed with " + std::to_string(status);
      return false;
    }
    dir_ = dir;
    return true;
  }

  // False when the mount could not even be detached: what is below it must then stay.
  bool Unmount() {
    bool gone = dir_.empty() || korvo::testkit::RunQuiet({Helper(), "--unmount", dir_}) == 0;
    dir_.clear();
    return gone;
  }

 private:
  std::string dir_;
};

}  // namespace korvo::linux_pc::testing
