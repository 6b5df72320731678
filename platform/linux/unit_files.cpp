#include "platform/linux/unit_files.h"

namespace korvo::linux_pc {

UnitFiles::UnitFiles(UnitTable& units) : units_(units) {}
UnitFiles::~UnitFiles() = default;

int UnitFiles::List(const Text&, std::vector<SearchEntry>& out) {
  out.clear();
  return code::kDriveNotReady;
}

int UnitFiles::OpenRecords(const Text&, Handle& handle) {
  handle = kNoHandle;
  return code::kDriveNotReady;
}

}  // namespace korvo::linux_pc
