// Linux: the lines of /proc/self/mountinfo, split and unescaped.
#pragma once

#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

namespace korvo::linux_pc {

struct MountEntry {
  uint32_t Major = 0;
  uint32_t Minor = 0;
  std::string Root;  // the folder of its file system that is mounted, "/" for all of it
  std::string MountPoint;
  std::string Type;
  std::string Source;
};

// Turns the kernel's octal escapes (\040 blank, \011 tab, \012 newline, \134 backslash) back
// into bytes; a backslash not followed by three octal digits stays as it is.
std::string UnescapeMountField(std::string_view field);

// "11:0" into 11 and 0, as mountinfo's third field and sysfs's dev files write it.
bool ParseDeviceNumber(std::string_view text, uint32_t& major, uint32_t& minor);

// False for a line that lacks a field or the "-" separator.
bool ParseMountLine(std::string_view line, MountEntry& out);

// Every well-formed line, in the kernel's order; at most kMaxMounts of them.
constexpr size_t kMaxMounts = 4096;
std::vector<MountEntry> ParseMountInfo(std::string_view text);

}  // namespace korvo::linux_pc
