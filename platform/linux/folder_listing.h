// Linux: one folder of a medium listed as a DOS directory search sees it.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/types.h"

namespace korvo::linux_pc {

struct FolderView {
  bool Root = true;              // the root lists no "." and ".."
  uint8_t OwnAttribute = 16;     // what "." and ".." carry: 18 in a folder named ".x"
  const Text* Label = nullptr;   // the volume label entry listed first at the root, or none
};

// Most entries a listing reads: a hostile or broken medium can hand back a folder without end.
constexpr uint32_t kMaxFolderEntries = 1u << 20;

// Lists the entries of dir_fd (opened O_RDONLY | O_DIRECTORY; taken and closed) whose names
// match pattern, in readdir order. Entries are looked at with fstatat, never opened, so a
// FIFO or a device cannot block. 0, possibly with no entries, else a failure code.
int ListFolder(int dir_fd, const Text& pattern, const FolderView& view,
               std::vector<SearchEntry>& out);

// The volume identifier as DOS shows a label: the first 8 characters, then "." and the next
// up to 3 ("KORVOTEST" is "KORVOTES.T").
Text DosLabel(const std::string& volume_id);

// The attribute of a folder of that name: hidden when the name begins with ".".
uint8_t FolderAttribute(const char* name);

}  // namespace korvo::linux_pc
