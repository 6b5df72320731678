/*
 * Turns mountinfo text into entries: the text is cut at newlines, each line into blank-separated
 * views, and the fields kept as text are unescaped into owned strings. Splitting has to come
 * before unescaping, since a decoded \040 would otherwise break one field in two. A line that does
 * not parse is dropped and the rest still count.
 */
#include "platform/linux/mountinfo.h"

namespace korvo::linux_pc {

namespace {

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// Blank-separated fields; the kernel never writes a raw blank inside one.
std::vector<std::string_view> SplitBlanks(std::string_view line) {
  // ParseMountLine rejects a line whose separator, type or source lies past this many fields.
  constexpr size_t kMaxFields = 64;
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size() && fields.size() < kMaxFields) {
    while (i < line.size() && line[i] == ' ') ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

}  // namespace

bool ParseDeviceNumber(std::string_view text, uint32_t& major, uint32_t& minor) {
  size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return false;
  uint64_t part[2] = {0, 0};
  std::string_view digits[2] = {text.substr(0, colon), text.substr(colon + 1)};
  for (int k = 0; k < 2; ++k) {
    // Nine digits at most keep each part below 2^32, so the casts below lose nothing.
    if (digits[k].size() > 9) return false;
    for (char c : digits[k]) {
      if (c < '0' || c > '9') return false;
      part[k] = part[k] * 10 + static_cast<uint64_t>(c - '0');
    }
  }
  major = static_cast<uint32_t>(part[0]);
  minor = static_cast<uint32_t>(part[1]);
  return true;
}

std::string UnescapeMountField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) &&
        IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
      // \040 gives 0 * 64 + 4 * 8 + 0 = 32, a blank; \777 gives 511, which the mask cuts to 255.
      int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
      out.push_back(static_cast<char>(value & 0xFF));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

bool ParseMountLine(std::string_view line, MountEntry& out) {
  std::vector<std::string_view> f = SplitBlanks(line);
  // id, parent, major:minor, root, mount point, options, optional fields..., "-", type, source
  size_t dash = 6;
  while (dash < f.size() && f[dash] != "-") ++dash;
  // Without a separator dash ends at f.size() or beyond, so this one test also covers short lines.
  if (dash + 2 >= f.size()) return false;
  MountEntry e;
  if (!ParseDeviceNumber(f[2], e.Major, e.Minor)) return false;
  e.Root = UnescapeMountField(f[3]);
  e.MountPoint = UnescapeMountField(f[4]);
  e.Type = UnescapeMountField(f[dash + 1]);
  e.Source = UnescapeMountField(f[dash + 2]);
  // Assigned only now, so a rejected line leaves out untouched.
  out = std::move(e);
  return true;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> mounts;
  size_t pos = 0;
  while (pos < text.size() && mounts.size() < kMaxMounts) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    MountEntry e;
    if (ParseMountLine(text.substr(pos, end - pos), e)) mounts.push_back(std::move(e));
    pos = end + 1;
  }
  return mounts;
}

}  // namespace korvo::linux_pc
