// Linux fuzzing: the kernel's drive table read from arbitrary bytes.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <string_view>

#include "platform/linux/cdrom_info.h"
#include "fuzz/fuzz_checks.h"

namespace korvo::linux_pc {
namespace {

using korvo::fuzzing::Require;

// Parses arbitrary bytes as the kernel's drive table and checks the list of names that comes back:
// bounded, plain, taken from the input, free of duplicates and sorted. Plain allows 1 to 16 ASCII
// letters and digits, which rules out slashes and dots. CheckOrder tests the sort order by itself,
// on the parsed names and on raw input.
bool Plain(const std::string& name) {
  if (name.empty() || name.size() > 16) return false;
  for (char c : name)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

// Sorting needs a strict order: no name before itself, and no two names each before the other.
void CheckOrder(const std::string& a, const std::string& b) {
  Require(!DriveNameBefore(a, a), "a name sorts before itself");
  Require(!(DriveNameBefore(a, b) && DriveNameBefore(b, a)), "two names sort before each other");
}

}  // namespace
}  // namespace korvo::linux_pc

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvo::linux_pc;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  CdromInfo info = ParseCdromInfo(text);
  Require(info.Drives.size() <= 64, "more drives than the bound");
  for (size_t i = 0; i < info.Drives.size(); ++i) {
    const std::string& name = info.Drives[i];
    // These names become /dev and /sys/block paths.
    Require(Plain(name), "a name that is not short and plain was kept");
    Require(text.find(name) != std::string_view::npos, "a name not in the input");
    for (size_t j = i + 1; j < info.Drives.size(); ++j) {
      Require(name != info.Drives[j], "a name kept twice");
      // Compared with every later name, not just the next, so an order that fails to carry across
      // several names shows too.
      Require(!DriveNameBefore(info.Drives[j], name), "names out of order");
      CheckOrder(name, info.Drives[j]);
    }
  }
  if (info.HasVersion) Require(text.find("Id:") != std::string_view::npos, "a version without an Id line");
  // Any two halves of the input as names: the order must stay strict.
  size_t half = size / 2;
  // Five bytes give names of 2 and 3 bytes; an empty input gives two empty names.
  CheckOrder(std::string(text.substr(0, half)), std::string(text.substr(half)));
  return 0;
}
