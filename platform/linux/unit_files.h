// Linux: the directory search and record-file opening below a CD unit's mount point.
#pragma once

#include <vector>

#include "platform/types.h"
#include "platform/linux/units.h"

namespace korvo::linux_pc {

class UnitFiles {
 public:
  explicit UnitFiles(UnitTable& units);
  ~UnitFiles();
  // pattern is a whole DOS path, "D:\BOOT\*.*". On 0, out holds the matching entries in
  // listing order (possibly none). Else a failure code: 3 path not found, 5 access denied,
  // 152 drive not ready, 161 read fault.
  int List(const Text& pattern, std::vector<SearchEntry>& out);
  // name is "D:\DIR\FILE"; opened read-only below the unit's root. 0 and handle = the fd.
  int OpenRecords(const Text& name, Handle& handle);

 private:
  UnitTable& units_;
};

}  // namespace korvo::linux_pc
