/*
 * Turns the kernel's text about optical drives into a version and a sorted list of drive names.
 * ParseCdromInfo walks the lines, splits each at its first colon and passes it to one of two row
 * readers, which cut it into tokens and keep those that pass a strict check. Lines, tokens, names
 * and drives are all capped, so odd input costs little and is dropped rather than reported. The
 * views point into the caller's text; only accepted names are copied.
 */
#include "platform/linux/cdrom_info.h"

#include <algorithm>
#include <tuple>

namespace korvo::linux_pc {

namespace {

constexpr size_t kMaxDrives = 64;
constexpr size_t kMaxNameLength = 16;
constexpr size_t kMaxLines = 256;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool PlainName(std::string_view name) {
  // all_of is true for an empty range, so the empty name needs its own test.
  if (name.empty() || name.size() > kMaxNameLength) return false;
  return std::all_of(name.begin(), name.end(), IsAlnum);
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// "3.20" into 3 and 20; each part at most 255.
bool ParseVersion(std::string_view token, uint8_t& major, uint8_t& minor) {
  size_t dot = token.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == token.size()) return false;
  unsigned part[2] = {0, 0};
  std::string_view digits[2] = {token.substr(0, dot), token.substr(dot + 1)};
  for (int k = 0; k < 2; ++k) {
    // Three digits at most keep the sum far from overflow; 300 passes here and fails the check
    // against 255 below.
    if (digits[k].size() > 3) return false;
    for (char c : digits[k]) {
      if (!IsDigit(c)) return false;
      part[k] = part[k] * 10 + static_cast<unsigned>(c - '0');
    }
    if (part[k] > 255) return false;
  }
  // Written only when both parts have passed, so a refused token leaves the caller's values alone.
  major = static_cast<uint8_t>(part[0]);
  minor = static_cast<uint8_t>(part[1]);
  return true;
}

// Tokens split on blanks and tabs; at most a few are needed from any row.
std::vector<std::string_view> Tokens(std::string_view s, bool tabs_only) {
  constexpr size_t kMaxTokens = kMaxDrives;
  std::vector<std::string_view> out;
  auto sep = [tabs_only](char c) { return c == '\t' || (!tabs_only && c == ' '); };
  size_t i = 0;
  while (i < s.size() && out.size() < kMaxTokens) {
    while (i < s.size() && sep(s[i])) ++i;
    size_t start = i;
    while (i < s.size() && !sep(s[i])) ++i;
    // With tabs_only a blank inside a token stays: "s r" remains one token, which PlainName
    // refuses, instead of becoming two names.
    std::string_view t = Trim(s.substr(start, i - start));
    if (!t.empty()) out.push_back(t);
  }
  return out;
}

// Takes the first token that parses: in "cdrom.c 3.20 2003/12/17" the file name fails, 3.20 is
// taken and the date is never looked at.
void ReadIdLine(std::string_view value, CdromInfo& info) {
  for (std::string_view token : Tokens(value, false)) {
    if (ParseVersion(token, info.Major, info.Minor)) {
      info.HasVersion = true;
      return;
    }
  }
}

void ReadDriveRow(std::string_view value, CdromInfo& info) {
  for (std::string_view token : Tokens(value, true)) {
    if (!PlainName(token) || info.Drives.size() >= kMaxDrives) continue;
    std::string name(token);
    if (std::find(info.Drives.begin(), info.Drives.end(), name) == info.Drives.end())
      info.Drives.push_back(std::move(name));
  }
}

}  // namespace

bool DriveNameBefore(const std::string& a, const std::string& b) {
  auto split = [](const std::string& s) {
    size_t digits = s.size();
    while (digits > 0 && IsDigit(s[digits - 1])) --digits;
    std::string_view number(s.data() + digits, s.size() - digits);
    while (number.size() > 1 && number.front() == '0') number.remove_prefix(1);
    // Compares the letters, then the count of digits, then the digits: "sr2" has one and comes
    // before "sr10" with two. Nothing is converted to an integer, so a long number cannot
    // overflow. With leading zeros gone, "sr02" and "sr2" rank as equal.
    return std::make_tuple(std::string_view(s.data(), digits), number.size(), number);
  };
  return split(a) < split(b);
}

CdromInfo ParseCdromInfo(std::string_view text) {
  CdromInfo info;
  size_t pos = 0;
  for (size_t line = 0; line < kMaxLines && pos < text.size(); ++line) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view row = text.substr(pos, end - pos);
    // After a last line without a newline this passes the end of the text, which stops the loop.
    pos = end + 1;
    size_t colon = row.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view label = Trim(row.substr(0, colon));
    std::string_view value = row.substr(colon + 1);
    // The first line reads "CD-ROM information, Id: cdrom.c 3.20 2003/12/17".
    size_t id = row.find("Id:");
    if (label == "drive name") ReadDriveRow(value, info);
    else if (id != std::string_view::npos && !info.HasVersion) ReadIdLine(row.substr(id + 3), info);
  }
  std::sort(info.Drives.begin(), info.Drives.end(), DriveNameBefore);
  return info;
}

}  // namespace korvo::linux_pc
