/*
 * Turns an open directory into the entries a DOS search would give. A FolderStream moves through
 * stages: the volume label, then "." and ".." below the root, then what readdir returns. ReadEntry
 * filters by name and fills in attributes and size, and Next holds every stage's entry against the
 * attribute mask. Once reading ends or fails, the stream closes itself, and further calls of Next
 * give kNoMoreFiles.
 */
#include "platform/linux/folder_listing.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/beneath.h"
#include "platform/wildcard.h"

namespace korvo::linux_pc {

namespace {

uint8_t Hidden(const char* name) { return name[0] == '.' ? attr::kHidden : 0; }

// Files are archive as on a CD under DOS; a link is an empty document, never followed;
// anything that is neither file nor folder is a system entry of size 0.
void Describe(const char* name, const struct stat& st, SearchEntry& entry) {
  entry.Size = 0;
  if (S_ISDIR(st.st_mode)) {
    entry.Attribute = FolderAttribute(name);
    entry.Size = st.st_size;
  } else if (S_ISREG(st.st_mode)) {
    entry.Attribute = static_cast<uint8_t>(attr::kArchive | Hidden(name));
    entry.Size = st.st_size;
  } else if (S_ISLNK(st.st_mode)) {
    entry.Attribute = attr::kArchive;
  } else {
    entry.Attribute = attr::kSystem;
  }
}

// Without a stat (a folder readable but not searchable) the entry's type still shows.
void DescribeByType(const char* name, unsigned char type, SearchEntry& entry) {
  struct stat st {};
  // Any type other than folder, file or link, DT_UNKNOWN included, is passed on as a FIFO, which
  // Describe turns into a system entry.
  st.st_mode = type == DT_DIR ? S_IFDIR : type == DT_REG ? S_IFREG : type == DT_LNK ? S_IFLNK : S_IFIFO;
  Describe(name, st, entry);
  entry.Size = 0;
}

}  // namespace

uint8_t FolderAttribute(const char* name) {
  return static_cast<uint8_t>(attr::kFolder | Hidden(name));
}

Text DosLabel(const std::string& volume_id) {
  Text label;
  // "ABCDEFGHIJKL" becomes "ABCDEFGH.IJK" and loses its last character; an identifier of exactly 8
  // characters gets no dot.
  label.Append(volume_id.data(), static_cast<uint16_t>(volume_id.size() < 8 ? volume_id.size() : 8));
  if (volume_id.size() > 8) {
    size_t rest = volume_id.size() - 8;
    label.AppendChar('.');
    label.Append(volume_id.data() + 8, static_cast<uint16_t>(rest < 3 ? rest : 3));
  }
  return label;
}

int FolderStream::Open(int dir_fd, const Text& pattern, const FolderView& view) {
  Close();
  dir_ = fdopendir(dir_fd);
  if (dir_ == nullptr) {
    // Saved first, because close may change errno. A failed fdopendir leaves the descriptor with
    // its caller, so it is closed here to keep the promise that Open takes it.
    int error = errno;
    close(dir_fd);
    return error == ENOMEM ? code::kOutOfMemory : CodeOfErrno(error);
  }
  pattern_ = pattern;
  all_ = pattern == "*.*" || pattern == "*";
  view_ = view;
  label_.Clear();
  if (view.Label != nullptr) label_ = *view.Label;
  // The text was copied into label_, so the caller's label need not outlive the search.
  view_.Label = nullptr;
  stage_ = Stage::kLabel;
  read_ = 0;
  dots_ = 0;
  return code::kOk;
}

void FolderStream::Close() {
  if (dir_ != nullptr) closedir(dir_);
  dir_ = nullptr;
}

bool FolderStream::Matches(const Text& name) const {
  return all_ || MatchesPattern(pattern_.Data(), pattern_.Length(), name.Data(), name.Length());
}

int FolderStream::Next(SearchEntry& entry) {
  if (dir_ == nullptr) return code::kNoMoreFiles;
  const uint8_t asked_only = attr::kFolder | attr::kHidden | attr::kSystem;
  for (;;) {
    int result = code::kOk;
    switch (stage_) {
      case Stage::kLabel:
        // The stage advances before the label is tested, so the continue below cannot come back to
        // it.
        stage_ = view_.Root ? Stage::kEntries : Stage::kDot;
        if (label_.Empty() || !Matches(label_)) continue;
        entry.Attribute = attr::kVolume;
        entry.Size = 0;
        entry.Name = label_;
        break;
      case Stage::kDot:
      case Stage::kDotDot:
        entry.Name = stage_ == Stage::kDot ? "." : "..";
        stage_ = stage_ == Stage::kDot ? Stage::kDotDot : Stage::kEntries;
        entry.Attribute = view_.OwnAttribute;
        entry.Size = 0;
        if (!Matches(entry.Name)) continue;
        break;
      case Stage::kEntries:
        result = ReadEntry(entry);
        if (result != code::kOk) {
          Close();
          return result;
        }
        break;
    }
    // An entry is held back when it has a folder, hidden or system bit that the mask lacks. A
    // folder named ".x" therefore needs both the folder and the hidden bit in the mask, while
    // archive and volume bits hold nothing back.
    if ((entry.Attribute & asked_only & ~view_.Mask) == 0) return code::kOk;
  }
}

// The next entry of the directory itself that matches.
int FolderStream::ReadEntry(SearchEntry& entry) {
  for (;;) {
    // readdir returns null both at the end and on a failure; only an errno cleared beforehand
    // tells them apart.
    errno = 0;
    const dirent* d = readdir(dir_);
    if (d == nullptr) return errno != 0 ? CodeOfErrno(errno) : code::kNoMoreFiles;
    const char* name = d->d_name;
    // The folder's own "." and ".." once each; a listing that gives them again counts them.
    bool dots = name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
    if (dots && dots_ < 2) {
      ++dots_;
      continue;
    }
    // Entries beyond the cap are not handed out, and the cut is a failure of its own.
    if (read_ >= view_.MostEntries) return code::kTooManyEntries;
    ++read_;
    if (dots) continue;
    entry.Name.Clear();
    entry.Name.Append(name, static_cast<uint16_t>(strnlen(name, Text::kMax)));
    if (!Matches(entry.Name)) continue;
    struct stat st;
    if (fstatat(dirfd(dir_), name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      Describe(name, st, entry);
    } else if (errno == ENOENT) {
      continue;  // gone since readdir named it
    } else if (errno == EIO || errno == ENOTCONN) {
      // A failing or disconnected medium ends the listing rather than showing up as an entry of
      // size 0.
      return CodeOfErrno(errno);
    } else {
      DescribeByType(name, d->d_type, entry);
    }
    if (!view_.FolderSizes && (entry.Attribute & attr::kFolder) != 0) entry.Size = 0;
    return code::kOk;
  }
}

int ListFolder(int dir_fd, const Text& pattern, const FolderView& view,
               std::vector<SearchEntry>& out) {
  out.clear();
  FolderStream stream;
  int result = stream.Open(dir_fd, pattern, view);
  SearchEntry entry;
  while (result == code::kOk && (result = stream.Next(entry)) == code::kOk) out.push_back(entry);
  // For a whole listing, running out of entries is the normal end, so it counts as success.
  return result == code::kNoMoreFiles ? code::kOk : result;
}

}  // namespace korvo::linux_pc
