// Linux: the current folder's search, the log's text files and the scratch file, none of which
// ever empties, follows or deletes a file that this run did not make itself. The scratch file
// has no name (O_TMPFILE) where the folder's file system can make one; elsewhere it is named,
// marked by its first line and locked while the run holds it.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include "base/types.h"
#include "platform/linux/folder_listing.h"

namespace korvo::linux_pc {

class CurrentFolder {
 public:
  CurrentFolder() = default;
  ~CurrentFolder();
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

  // pattern may start with a relative folder ("SUB\*.*"). On 0, out gives the matches in
  // listing order, every one of them however many there are; else 3 path not found or 5
  // access denied.
  int List(const Text& pattern, uint8_t mask, FolderStream& out);

  int CreateText(const Text& name, Handle& handle);
  // Only a file this run created and that the name still names.
  int AppendText(const Text& name, Handle& handle);
  int WriteText(Handle handle, const Text& text);
  int CloseText(Handle handle);
  // 0 while name still names the open log: the file has a link and the name leads to it.
  int CheckText(Handle handle, const Text& name);
  bool IsText(Handle handle) const;

  // Read-only; only a regular file.
  int OpenRecords(const Text& name, Handle& handle);
  // A scratch file of this run: unnamed, else under the first free name, or one whose file an
  // ended run left (its mark and no lock on it), which is emptied to its mark; never another.
  int CreateScratch(Handle& handle);
  // Closes it; a named one is also deleted, when its name still leads to it.
  int RemoveScratch(Handle handle);
  // As on a file system that cannot make a file without a name.
  void NameScratchFiles() { unnamed_scratch_ = false; }

  // Async-signal-safe: write, fstatat, unlink, close, over plain arrays only.
  void Emergency();

 private:
  static constexpr int kMaxMade = 8;
  static constexpr int kMaxTexts = 4;
  static constexpr uint32_t kTextBuffer = 4096;

  // A file this run created, known by where it lives rather than by its name alone. Pin holds
  // the file open, so that its inode number cannot pass to a file made after it is unlinked.
  struct Made {
    bool Used = false;
    int Pin = -1;
    bool Scratch = false;
    int Open = -1;  // a scratch file's descriptor as handed out
    dev_t Device = 0;
    ino_t Inode = 0;
    char Name[Text::kMax + 1] = {};
  };
  struct TextSlot {
    int Fd = -1;
    uint32_t Held = 0;
    char Buffer[kTextBuffer] = {};
  };

  Made* FindMade(const char* name);
  bool HasRoom() const;
  Made* Remember(const char* name, int fd, bool scratch);
  static void Forget(Made& made);
  static bool StillNames(const Made& made);
  TextSlot* FindText(Handle handle);
  int OpenText(int fd, Handle& handle);
  static int Flush(TextSlot& slot);
  int CreateNamedScratch(Handle& handle);
  int TakeLeftScratch(const char* name);
  Made* MadeScratch(Handle handle);

  Made made_[kMaxMade];
  TextSlot texts_[kMaxTexts];
  bool unnamed_scratch_ = true;
  // The scratch files handed out and not yet removed; a named one is also among made_.
  int scratches_[2] = {-1, -1};
};

}  // namespace korvo::linux_pc
