/*
 * Takes DOS paths such as D:\SUB\A.TXT apart: one function checks the prefix and numbers the
 * drive, the other calls it first and then cuts the rest at backslashes.
 */
#include "platform/linux/dos_path.h"

namespace korvo::linux_pc {

bool DosDrive(const Text& path, uint8_t& drive) {
  if (path.Length() < 3 || path[1] != ':' || path[2] != '\\') return false;
  uint8_t letter = path[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<uint8_t>(letter - 32);
  if (letter < 'A' || letter > 'Z') return false;
  drive = static_cast<uint8_t>(letter - 'A');
  return true;
}

bool SplitDosPath(const Text& path, uint8_t& drive, std::vector<std::string>& folders,
                  std::string& last) {
  folders.clear();
  last.clear();
  if (!DosDrive(path, drive)) return false;
  std::string part;
  for (uint16_t i = 3; i < path.Length(); ++i) {
    if (path[i] == '\\') {
      // Two backslashes in a row give an empty folder name; one at the end leaves last empty.
      folders.push_back(part);
      part.clear();
    } else {
      part += static_cast<char>(path[i]);
    }
  }
  last = part;
  return true;
}

}  // namespace korvo::linux_pc
