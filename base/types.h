// Values shared by every part of the run and by every platform.
#pragma once

#include <stdint.h>

#include "base/text.h"

namespace korvo {

// 0 = A, 1 = B, ...
using DriveNumber = uint8_t;

inline uint8_t DriveLetter(DriveNumber drive) { return static_cast<uint8_t>(drive + 65); }

struct TimeOfDay {
  uint16_t Hour = 0;
  uint16_t Minute = 0;
  uint16_t Second = 0;
  uint16_t Hundredths = 0;
};

struct Date {
  uint16_t Year = 0;
  uint16_t Month = 0;
  uint16_t Day = 0;
};

// A reading of a clock that only moves forward, for timing samples.
struct Stamp {
  uint32_t Seconds = 0;
  uint32_t Nanoseconds = 0;
};

namespace colour {
constexpr uint8_t kBlack = 0;
constexpr uint8_t kBlue = 1;
constexpr uint8_t kGreen = 2;
constexpr uint8_t kCyan = 3;
constexpr uint8_t kRed = 4;
constexpr uint8_t kMagenta = 5;
constexpr uint8_t kBrown = 6;
constexpr uint8_t kLightGrey = 7;
constexpr uint8_t kDarkGrey = 8;
constexpr uint8_t kLightBlue = 9;
constexpr uint8_t kLightGreen = 10;
constexpr uint8_t kLightCyan = 11;
constexpr uint8_t kLightRed = 12;
constexpr uint8_t kLightMagenta = 13;
constexpr uint8_t kYellow = 14;
constexpr uint8_t kWhite = 15;
}  // namespace colour

// Code page 437's full block.
constexpr uint8_t kBlock = 219;

namespace attr {
constexpr uint8_t kReadOnly = 1;
constexpr uint8_t kHidden = 2;
constexpr uint8_t kSystem = 4;
constexpr uint8_t kVolume = 8;
constexpr uint8_t kFolder = 16;
constexpr uint8_t kArchive = 32;
constexpr uint8_t kAll = 63;
}  // namespace attr

// Result codes of the DOS services; 0 is success.
namespace code {
constexpr int kOk = 0;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kOutOfMemory = 8;
constexpr int kInvalidFormat = 11;
constexpr int kInvalidDrive = 15;
constexpr int kNoMoreFiles = 18;
// The medium in the drive is not the one an open file was found on ("invalid disk change").
constexpr int kMediumChanged = 34;
constexpr int kDiskFull = 39;
constexpr int kFileExists = 80;
constexpr int kDiskReadError = 100;
// Device failures are 150 plus the device error number.
constexpr int kWriteProtected = 150;
constexpr int kDriveNotReady = 152;
constexpr int kSeekError = 156;
constexpr int kUnknownMedium = 157;
constexpr int kWriteFault = 160;
constexpr int kReadFault = 161;
constexpr int kGeneralFailure = 162;
// Beyond DOS's own: the current folder was removed under the run, and a folder whose listing
// was cut before its end.
constexpr int kFolderGone = 200;
constexpr int kTooManyEntries = 201;
}  // namespace code

// One entry of a directory search. Sizes are 64-bit so that large DVD files keep their true
// size; names are normally 8.3 but a platform may hand back a longer one whole.
struct SearchEntry {
  uint8_t Attribute = 0;
  int64_t Size = 0;
  Text Name;
};

// A platform's file handle; kNoHandle when nothing is open.
using Handle = int32_t;
constexpr Handle kNoHandle = -1;

}  // namespace korvo
