// What both spellings of korvo-drive's command line share: the options of a test, one row an
// option, with what takes each into the options; comparing words; taking a drive.
#pragma once

#include <stdint.h>

#include "base/text.h"
#include "drive/record/options.h"

namespace korvo::drive {

bool SameWord(const char* a, const char* b);
// Equal but for the case of the letters, as DOS compares its words.
bool SameWordAnyCase(const char* a, const char* b);
bool StartsWith(const char* s, const char* prefix);

// Takes value (null when none came) for option (its name, as the error names it) into the
// options; false with the reason in error.
using TakeValue = bool (*)(const char* option, const char* value, DriveOptions& o, Text& error);

// value into the zone size, the random start value or the time limit; refused when it is
// missing or no whole number in range.
bool TakeZoneSize(const char* option, const char* value, DriveOptions& o, Text& error);
bool TakeRandomStart(const char* option, const char* value, DriveOptions& o, Text& error);
bool TakeTimeLimit(const char* option, const char* value, DriveOptions& o, Text& error);
// value into the picture's file: a name that does not look like an option.
bool TakePicture(const char* option, const char* value, DriveOptions& o, Text& error);
// The document, to value's file, or to standard output when value is null.
bool TakeJson(const char* option, const char* value, DriveOptions& o, Text& error);
// The options that take no value; value is null.
bool TakeScan(const char* option, const char* value, DriveOptions& o, Text& error);
bool TakeHelp(const char* option, const char* value, DriveOptions& o, Text& error);
bool TakeVersion(const char* option, const char* value, DriveOptions& o, Text& error);

// What an option takes after it.
enum class Takes : uint8_t {
  kNothing,    // --scan
  kValue,      // --zone-size MIB, or --zone-size=MIB
  kMaybeFile,  // --json [FILE]: Unix takes the next word only where it can be a file; DOS wants one
  kTwoFiles,   // --compare A B: Take is called once for each
};

// One option: its Unix name, its DOS one, and what takes its value.
struct OptionWord {
  const char* Unix;  // "zone-size": --zone-size, or any abbreviation of it that is no other's
  const char* Dos;   // "/ZONE", in any case, its value the next word; null where DOS has none
  Takes Value;
  TakeValue Take;
};

// The options of a test, which both systems' programs know (on DOS also as --name, whole);
// a new option is one more row. Help is also /H, and -h on both.
inline constexpr OptionWord kTestOptions[] = {
    {"json", "/JSON", Takes::kMaybeFile, TakeJson},
    {"svg", "/SVG", Takes::kValue, TakePicture},
    {"scan", "/SCAN", Takes::kNothing, TakeScan},
    {"zone-size", "/ZONE", Takes::kValue, TakeZoneSize},
    {"random-start", "/RANDOM", Takes::kValue, TakeRandomStart},
    {"time-limit", "/TIME", Takes::kValue, TakeTimeLimit},
    {"help", "/?", Takes::kNothing, TakeHelp},
    {"version", "/VERSION", Takes::kNothing, TakeVersion},
};

// One more drive named, unless it was named before: the same word, or in any case.
bool TakeDevice(const char* name, bool any_case, DriveOptions& o, Text& error);

}  // namespace korvo::drive
