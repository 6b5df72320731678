// Linux fuzzing: mountinfo text, its lines, device numbers and escapes from arbitrary bytes.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/mountinfo.h"
#include "fuzz/fuzz_checks.h"

namespace korvo::linux_pc {
namespace {

using korvo::fuzzing::Require;

// The kernel's own escaping of a field: blank, tab, newline and backslash as \ooo.
std::string Escape(std::string_view field) {
  std::string out;
  for (char c : field) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
      unsigned u = static_cast<unsigned char>(c);
      out += '\\';
      // Three octal digits, highest first: a blank is 32 and gives \040, a backslash is 92 and
      // gives \134.
      out += static_cast<char>('0' + (u >> 6));
      out += static_cast<char>('0' + ((u >> 3) & 7));
      out += static_cast<char>('0' + (u & 7));
    } else {
      out += c;
    }
  }
  return out;
}

// The last digit stays, so "000" becomes "0", the form std::to_string gives; an empty text stays
// empty.
std::string_view WithoutLeadingZeros(std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

// Writes the parsed numbers out again and compares them with the text: "008:01" must read as 8 and
// 1. A sign, trailing bytes or a value wrapped at 32 bits would show up as a difference.
void CheckDeviceNumber(std::string_view text) {
  // The sevens are markers: a refusal must leave both as they were.
  uint32_t major = 7, minor = 7;
  if (!ParseDeviceNumber(text, major, minor)) {
    Require(major == 7 && minor == 7, "a refused device number changed its outputs");
    return;
  }
  size_t colon = text.find(':');
  Require(colon != std::string_view::npos, "a device number without a colon was taken");
  std::string want = std::string(WithoutLeadingZeros(text.substr(0, colon))) + ":" +
                     std::string(WithoutLeadingZeros(text.substr(colon + 1)));
  Require(want == std::to_string(major) + ":" + std::to_string(minor),
          "device number read wrongly");
}

void CheckUnescape(std::string_view text) {
  std::string plain = UnescapeMountField(text);
  Require(plain.size() <= text.size(), "unescaping made a field longer");
  if (text.find('\\') == std::string_view::npos) Require(plain == text, "unescaping changed a plain field");
  // Text that already looks escaped is the hard case: \040 is escaped to \134040 and must come
  // back as \040, decoded once and not twice.
  Require(UnescapeMountField(Escape(text)) == text, "escape then unescape lost bytes");
}

// Fields without blanks or newlines, escaped as the kernel writes them, come back whole.
void CheckRoundTrip(std::string_view text) {
  std::vector<std::string_view> field;
  size_t pos = 0;
  // Takes the first three pieces between zero bytes; whatever follows the third is ignored.
  while (field.size() < 3) {
    size_t end = text.find('\0', pos);
    if (end == std::string_view::npos) end = text.size();
    field.push_back(text.substr(pos, end - pos));
    // Without this stop, pos would pass the end and the next substr would throw.
    if (end == text.size()) break;
    pos = end + 1;
  }
  if (field.size() < 3) return;
  for (std::string_view f : field)
    if (f.empty()) return;  // the kernel never writes an empty field
  // Escaping keeps a newline or blank inside a field from splitting the line, which the two-entry
  // check below relies on too.
  std::string line = "36 35 98:0 / " + Escape(field[0]) + " rw,noatime master:1 - " +
                     Escape(field[1]) + " " + Escape(field[2]) + " rw,errors=continue";
  MountEntry e;
  Require(ParseMountLine(line, e), "a well-formed line was refused");
  Require(e.Major == 98 && e.Minor == 0, "device number of a line lost");
  Require(e.MountPoint == field[0], "mount point did not come back");
  Require(e.Type == field[1], "type did not come back");
  Require(e.Source == field[2], "source did not come back");
  // The same line twice: equal entries must not be merged.
  std::vector<MountEntry> all = ParseMountInfo(line + "\n" + line + "\n");
  Require(all.size() == 2, "two well-formed lines did not give two entries");
}

}  // namespace
}  // namespace korvo::linux_pc

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvo::linux_pc;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<MountEntry> mounts = ParseMountInfo(text);
  // Starts at one because the last line may lack its newline.
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  Require(mounts.size() <= kMaxMounts && mounts.size() <= lines, "more entries than lines");
  // The three fields come from separate parts of one line and unescaping only shortens, so their
  // sum is bounded by the input.
  for (const MountEntry& m : mounts)
    Require(m.MountPoint.size() + m.Type.size() + m.Source.size() <= size, "entry longer than input");
  CheckDeviceNumber(text);
  CheckUnescape(text);
  CheckRoundTrip(text);
  return 0;
}
