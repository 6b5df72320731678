// Linux: the directory search and file opening on the CD units, below each unit's mount point.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "base/types.h"
#include "platform/linux/folder_listing.h"
#include "platform/linux/units.h"

namespace korvo::linux_pc {

class UnitFiles {
 public:
  explicit UnitFiles(UnitTable& units);
  ~UnitFiles();
  UnitFiles(const UnitFiles&) = delete;
  UnitFiles& operator=(const UnitFiles&) = delete;

  // pattern is a whole DOS path, "D:\BOOT\*.*". On 0, out holds the matching entries in
  // listing order (possibly none). Else a failure code: 3 path not found, 5 access denied,
  // 152 drive not ready, 161 read fault.
  int List(const Text& pattern, std::vector<SearchEntry>& out);
  // The same listing as a stream, read as the search goes on.
  int List(const Text& pattern, FolderStream& out);
  // name is "D:\DIR\FILE"; opened read-only below the unit's root. 0, handle = the fd and
  // size = the file's size as the open found it.
  int OpenRecords(const Text& name, Handle& handle, int64_t& size);

 private:
  static constexpr uint8_t kDrives = 26;  // A: to Z:
  struct OpenUnit {
    int Root = -1;    // the mount point, O_PATH, kept for the run
    int Device = -1;  // the drive, O_NONBLOCK, for its status
    bool Labelled = false;
    Text Label;
    bool WholeFileSystem = false;  // as the unit table found the mount
    // The last file opened and its path below Root: the transfer benchmark opens one file
    // thousands of times, and its name is taken apart once. Its folder is resolved below Root
    // once and then held, O_PATH, while that name is opened; Leaf is where its last part
    // starts in Below.
    Text Opened;
    std::string Below;
    size_t Leaf = 0;
    int Folder = -1;
  };
  int Ready(const Text& path, bool at_root, OpenUnit*& unit);
  int OpenOnUnit(OpenUnit& unit, const Text& name, Handle& handle, int64_t& size);
  static void ReleaseFolder(OpenUnit& unit);

  UnitTable& units_;
  OpenUnit open_[kDrives];
};

// The work of List and OpenRecords below a root already open; the drive letter of the path
// is not looked at. label is the 8.3 volume label listed first at the root, or null.
int ListBelowRoot(int root_fd, const Text& pattern, const Text* label,
                  std::vector<SearchEntry>& out);
int ListBelowRoot(int root_fd, const Text& pattern, const Text* label, FolderStream& out);
int OpenBelowRoot(int root_fd, const Text& name, Handle& handle);
// The open of OpenBelowRoot for a path that JoinBeneath made; size as the open found it.
int OpenFileBeneath(int root_fd, const std::string& below, Handle& handle, int64_t& size);
// The open of OpenFileBeneath for name, one part, in the open folder folder_fd.
int OpenFileInFolder(int folder_fd, const char* name, Handle& handle, int64_t& size);
// The path below the unit's root that a DOS file name stands for; false if it names nothing.
bool FileBelowRoot(const Text& name, std::string& below);

// 152 when the drive open as device_fd reports no disc, an open tray or not ready, else 0.
int DriveStatusCode(int device_fd);

}  // namespace korvo::linux_pc
