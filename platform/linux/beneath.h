// Linux: opening a path below a medium's root without leaving it or following a link.
#pragma once

#include <string>
#include <vector>

namespace korvo::linux_pc {

enum class BeneathMode {
  kAuto,      // openat2 with RESOLVE_BENEATH, stepwise where the kernel lacks it
  kStepwise,  // one openat per part, for kernels without openat2
};

// Opens the path made of parts below root_fd (an open folder, O_PATH will do) with flags,
// never following a symbolic link and never crossing into another mount. A part that is
// empty, "." or "..", or holds '/' or a zero byte names nothing. No parts opens the root
// itself. 0 and fd, else a failure code (CodeOfErrno).
int OpenBeneath(int root_fd, const std::vector<std::string>& parts, int flags, int& fd,
                BeneathMode mode = BeneathMode::kAuto);

// The parts joined by '/' as OpenJoinedBeneath takes them; false if a part names nothing.
bool JoinBeneath(const std::vector<std::string>& parts, std::string& path);
// OpenBeneath for parts that JoinBeneath has joined and checked ("" opens the root), so that
// a path opened over and over is taken apart once.
int OpenJoinedBeneath(int root_fd, const std::string& path, int flags, int& fd,
                      BeneathMode mode = BeneathMode::kAuto);

// Opens name, one part that JoinBeneath accepted, in the open folder folder_fd with flags:
// neither a link nor a mount over the name is followed. The codes as OpenBeneath's.
int OpenInFolder(int folder_fd, const char* name, int flags, int& fd,
                 BeneathMode mode = BeneathMode::kAuto);

// The search's failure code for an errno of a resolution, open or read.
int CodeOfErrno(int error);

}  // namespace korvo::linux_pc
