// What both spellings of korvo-drive's command line share: comparing words, and taking a
// number or a drive into the options.
#pragma once

#include <stdint.h>

#include "base/text.h"
#include "drive/record/options.h"

namespace korvo::drive {

bool SameWord(const char* a, const char* b);
// Equal but for the case of the letters, as DOS compares its words.
bool SameWordAnyCase(const char* a, const char* b);
bool StartsWith(const char* s, const char* prefix);

// value for option (as typed) into the zone size or the random start value; false with the
// reason in error when it is missing or no whole number in range.
bool TakeZoneSize(const char* option, const char* value, DriveOptions& o, Text& error);
bool TakeRandomStart(const char* option, const char* value, DriveOptions& o, Text& error);
bool TakeTimeLimit(const char* option, const char* value, DriveOptions& o, Text& error);
// value for option into the picture's file: a name that does not look like an option.
bool TakePicture(const char* option, const char* value, DriveOptions& o, Text& error);
// One more drive named, unless it was named before: the same word, or in any case.
bool TakeDevice(const char* name, bool any_case, DriveOptions& o, Text& error);

// Whether word is the option name (in any case, if so asked), alone (value null: it is the next
// word) or with its value after "=" (value points there).
bool OptionWithValue(const char* word, const char* name, const char*& value, bool any_case = false);

}  // namespace korvo::drive
