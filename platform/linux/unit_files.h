// Linux: the directory search and file opening on the CD units, below each unit's mount point.
#pragma once

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "platform/types.h"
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
  // name is "D:\DIR\FILE"; opened read-only below the unit's root. 0 and handle = the fd.
  int OpenRecords(const Text& name, Handle& handle);

 private:
  struct OpenUnit {
    int Root = -1;    // the mount point, O_PATH, kept for the run
    int Device = -1;  // the drive, O_NONBLOCK, for its status
    bool Labelled = false;
    Text Label;
  };
  int Ready(const Text& path, bool at_root, OpenUnit*& unit);

  UnitTable& units_;
  std::map<uint8_t, OpenUnit> open_;
};

// The work of List and OpenRecords below a root already open; the drive letter of the path
// is not looked at. label is the 8.3 volume label listed first at the root, or null.
int ListBelowRoot(int root_fd, const Text& pattern, const Text* label,
                  std::vector<SearchEntry>& out);
int ListBelowRoot(int root_fd, const Text& pattern, const Text* label, FolderStream& out);
int OpenBelowRoot(int root_fd, const Text& name, Handle& handle);

// 152 when the drive open as device_fd reports no disc, an open tray or not ready, else 0.
int DriveStatusCode(int device_fd);

}  // namespace korvo::linux_pc
