/*
 * Compares command-line words and puts checked values into DriveOptions. The functions that take a
 * value share one signature, so a table of options can point to them; a refused value returns
 * false with the reason in error. Numbers go through ParseCount and their refusals through Refuse.
 * Paths and drive names are kept as pointers, so the words must live as long as the options.
 */
#include "drive/command_line/option_words.h"

namespace korvo::drive {

namespace {

constexpr uint32_t kMaxZoneMib = 1024;
constexpr uint32_t kMaxTimeLimit = 1000000;

uint8_t Upper(char c) {
  uint8_t u = static_cast<uint8_t>(c);
  return u >= 'a' && u <= 'z' ? static_cast<uint8_t>(u - 'a' + 'A') : u;
}

// Decimal digits only, from low to high.
bool ParseCount(const char* s, uint32_t low, uint32_t high, uint32_t& out) {
  // Null means that no word followed the option; it is refused like an empty one.
  if (s == nullptr || *s == '\0') return false;
  uint64_t v = 0;
  for (; *s != '\0'; ++s) {
    if (*s < '0' || *s > '9') return false;
    v = v * 10 + static_cast<uint64_t>(*s - '0');
    // Checked after each digit, so v is at most high before the next one and the 64-bit product
    // cannot overflow. With high 1024, 102 passes and 1025 is refused; out keeps its old value.
    if (v > high) return false;
  }
  if (v < low) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

bool Refuse(const char* option, const char* why, Text& error) {
  error = option;
  error.Append(why);
  return false;
}

}  // namespace

bool SameWord(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

bool SameWordAnyCase(const char* a, const char* b) {
  while (*a != '\0' && Upper(*a) == Upper(*b)) ++a, ++b;
  return Upper(*a) == Upper(*b);
}

bool StartsWith(const char* s, const char* prefix) {
  while (*prefix != '\0' && *s == *prefix) ++s, ++prefix;
  return *prefix == '\0';
}

bool TakeZoneSize(const char* option, const char* value, DriveOptions& o, Text& error) {
  // Marks that an option of a test was given, which a command reading saved runs refuses.
  o.Measuring = true;
  return ParseCount(value, 1, kMaxZoneMib, o.ZoneMib) ||
         Refuse(option, " wants a whole number of MiB from 1 to 1024", error);
}

bool TakeRandomStart(const char* option, const char* value, DriveOptions& o, Text& error) {
  o.Measuring = true;
  return ParseCount(value, 0, 0xFFFFFFFFu, o.SeekStart) || Refuse(option, " wants a whole number", error);
}

bool TakeTimeLimit(const char* option, const char* value, DriveOptions& o, Text& error) {
  o.Measuring = true;
  return ParseCount(value, 1, kMaxTimeLimit, o.TimeLimitSeconds) ||
         Refuse(option, " wants a whole number of seconds from 1 to 1000000", error);
}

bool TakePicture(const char* option, const char* value, DriveOptions& o, Text& error) {
  // A value that begins with the option's own first character counts as the next option: /SVG
  // refuses /SCAN, while --svg takes /tmp/run.svg.
  if (value == nullptr || value[0] == '\0' || value[0] == option[0]) return Refuse(option, " wants a file name", error);
  o.PicturePath = value;
  return true;
}

bool TakeJson(const char*, const char* value, DriveOptions& o, Text&) {
  o.Json = true;
  o.JsonPath = value;
  return true;
}

bool TakeScan(const char*, const char*, DriveOptions& o, Text&) {
  o.Scan = true;
  return true;
}

bool TakeHelp(const char*, const char*, DriveOptions& o, Text&) {
  o.Help = true;
  return true;
}

bool TakeVersion(const char*, const char*, DriveOptions& o, Text&) {
  o.Version = true;
  return true;
}

bool TakeDevice(const char* name, bool any_case, DriveOptions& o, Text& error) {
  // Looked up before the limit is checked, so a repeated name is accepted even when the list is
  // full.
  for (uint8_t i = 0; i < o.DeviceCount; ++i)
    if (any_case ? SameWordAnyCase(o.Devices[i], name) : SameWord(o.Devices[i], name)) return true;
  if (o.DeviceCount == kMaxNamedDrives) {
    error = "at most ";
    error.AppendNumber(kMaxNamedDrives).Append(" drives can be named");
    return false;
  }
  o.Devices[o.DeviceCount++] = name;
  return true;
}

}  // namespace korvo::drive
