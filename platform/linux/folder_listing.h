// Linux: one folder of a medium listed as a DOS directory search sees it, an entry at a time.
#pragma once

#include <dirent.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "base/types.h"

namespace korvo::linux_pc {

// Most entries a listing hands out: a hostile or broken medium can hand back a folder without
// end. One more entry beyond them fails the listing with code::kTooManyEntries.
constexpr uint32_t kMaxFolderEntries = 1u << 20;

struct FolderView {
  bool Root = true;              // the root lists no "." and ".."
  uint8_t OwnAttribute = 16;     // what "." and ".." carry: 18 in a folder named ".x"
  const Text* Label = nullptr;   // the volume label entry listed first at the root, or none
  // Folders, hidden and system entries come only when the mask asks for them, as on DOS.
  uint8_t Mask = attr::kAll;
  uint32_t MostEntries = kMaxFolderEntries;
  bool FolderSizes = true;       // a folder's size as stat gives it, else 0
};

// The entries of one folder, read from the directory as the search goes on: a folder of any
// size costs the directory stream's buffer and one entry, never a copy of its listing.
class FolderStream {
 public:
  FolderStream() = default;
  ~FolderStream() { Close(); }
  FolderStream(const FolderStream&) = delete;
  FolderStream& operator=(const FolderStream&) = delete;

  // Takes dir_fd (opened O_RDONLY | O_DIRECTORY) and closes it when done. 0, else a failure
  // code (8 when there is no memory for the stream) with nothing open.
  int Open(int dir_fd, const Text& pattern, const FolderView& view);
  // 0 with the next entry whose name matches, in readdir order; 18 when none is left; a failure
  // code when the folder cannot be read further, the entries before it having been handed out
  // (201 when it holds more than MostEntries).
  // Entries are looked at with fstatat, never opened, so a FIFO or a device cannot block.
  int Next(SearchEntry& entry);
  void Close();

 private:
  enum class Stage : uint8_t { kLabel, kDot, kDotDot, kEntries };

  bool Matches(const Text& name) const;
  int ReadEntry(SearchEntry& entry);

  DIR* dir_ = nullptr;
  Stage stage_ = Stage::kLabel;
  bool all_ = false;  // "*.*" or "*": every name matches
  Text pattern_;
  Text label_;
  FolderView view_;
  uint32_t read_ = 0;
  uint8_t dots_ = 0;
};

// The whole listing at once, for callers that want it so: 0 with every entry, else the
// failure code with the entries read before it.
int ListFolder(int dir_fd, const Text& pattern, const FolderView& view,
               std::vector<SearchEntry>& out);

// The volume identifier as DOS shows a label: the first 8 characters, then "." and the next
// up to 3 ("KORVOTEST" is "KORVOTES.T").
Text DosLabel(const std::string& volume_id);

// The attribute of a folder of that name: hidden when the name begins with ".".
uint8_t FolderAttribute(const char* name);

}  // namespace korvo::linux_pc
