// The medium a drive reports: its profile's name and family, and the family's 1x data rate.
#pragma once

#include <stdint.h>

namespace korvo::drive {

enum class MediumFamily : uint8_t { kUnknown, kCd, kDvd, kBd };

struct MediumKind {
  MediumFamily Family = MediumFamily::kUnknown;
  const char* Name = "unknown";  // "CD-ROM", "DVD+R DL", "BD-RE", ...
};

// The GET CONFIGURATION current profile. 0 is "no medium"; an unknown number keeps kUnknown.
MediumKind KindOfProfile(uint16_t profile);

// User data per second at 1x: CD 153,600, DVD 1,385,000, BD 4,495,000; 0 for kUnknown.
uint32_t OneXBytesPerSecond(MediumFamily family);

// The speed as a multiple of 1x in hundredths (2.5x = 250), rounded half to even; 0 for kUnknown.
uint32_t TimesOneXHundredths(uint64_t bytes_per_second, MediumFamily family);

// The 1x that a drive's capabilities page counts its speeds in: for a CD the raw rate of 2352
// bytes 75 times a second, 176,400 B/s, as the kernel and the recording tools count it; DVD
// and BD as their user data. 0 for kUnknown.
uint32_t StatedOneXBytesPerSecond(MediumFamily family);
// A speed the drive states, in kB/s of 1000 bytes, as a multiple of that 1x in hundredths.
uint32_t StatedTimesOneXHundredths(uint32_t kilobytes_per_second, MediumFamily family);

// "CD", "DVD", "BD" or "unknown".
const char* FamilyName(MediumFamily family);

}  // namespace korvo::drive
