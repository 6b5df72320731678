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

bool Matches(const Text& pattern, const Text& name) {
  return MatchesPattern(pattern.Data(), pattern.Length(), name.Data(), name.Length());
}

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
  st.st_mode = type == DT_DIR ? S_IFDIR : type == DT_REG ? S_IFREG : type == DT_LNK ? S_IFLNK : S_IFIFO;
  Describe(name, st, entry);
  entry.Size = 0;
}

void AddDots(const Text& pattern, uint8_t attribute, std::vector<SearchEntry>& out) {
  for (const char* dots : {".", ".."}) {
    SearchEntry entry;
    entry.Name = dots;
    entry.Attribute = attribute;
    if (Matches(pattern, entry.Name)) out.push_back(entry);
  }
}

}  // namespace

uint8_t FolderAttribute(const char* name) {
  return static_cast<uint8_t>(attr::kFolder | Hidden(name));
}

Text DosLabel(const std::string& volume_id) {
  Text label;
  label.Append(volume_id.data(), static_cast<uint16_t>(volume_id.size() < 8 ? volume_id.size() : 8));
  if (volume_id.size() > 8) {
    size_t rest = volume_id.size() - 8;
    label.AppendChar('.');
    label.Append(volume_id.data() + 8, static_cast<uint16_t>(rest < 3 ? rest : 3));
  }
  return label;
}

int ListFolder(int dir_fd, const Text& pattern, const FolderView& view,
               std::vector<SearchEntry>& out) {
  out.clear();
  DIR* dir = fdopendir(dir_fd);
  if (dir == nullptr) {
    int error = errno;
    close(dir_fd);
    return CodeOfErrno(error);
  }
  if (view.Label != nullptr && !view.Label->Empty() && Matches(pattern, *view.Label)) {
    SearchEntry label;
    label.Attribute = attr::kVolume;
    label.Name = *view.Label;
    out.push_back(label);
  }
  if (!view.Root) AddDots(pattern, view.OwnAttribute, out);
  int result = code::kOk;
  for (uint32_t read = 0; read < kMaxFolderEntries; ++read) {
    errno = 0;
    const dirent* d = readdir(dir);
    if (d == nullptr) {
      if (errno != 0) result = CodeOfErrno(errno);
      break;
    }
    if (strcmp(d->d_name, ".") == 0 || strcmp(d->d_name, "..") == 0) continue;
    SearchEntry entry;
    entry.Name = d->d_name;  // cut at 255 by Text
    if (!Matches(pattern, entry.Name)) continue;
    struct stat st;
    if (fstatat(dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      Describe(d->d_name, st, entry);
    } else if (errno == ENOENT) {
      continue;  // gone since readdir named it
    } else if (errno == EIO || errno == ENOTCONN) {
      result = CodeOfErrno(errno);
      break;
    } else {
      DescribeByType(d->d_name, d->d_type, entry);
    }
    out.push_back(entry);
  }
  closedir(dir);
  if (result != code::kOk) out.clear();
  return result;
}

}  // namespace korvo::linux_pc
