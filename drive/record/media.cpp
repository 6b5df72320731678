/*
 * Finds a medium's name and family by searching one table for its profile number, and expresses
 * speeds in hundredths of the family's 1x. Two 1x rates stand side by side: the user data rate,
 * and the rate in which a drive states its speeds, which differs for CDs alone. No state is kept,
 * and an unknown family gives a rate and a multiple of 0 instead of an error.
 */
#include "drive/record/media.h"

#include "drive/record/rounding.h"

namespace korvo::drive {

namespace {

struct ProfileRow {
  uint16_t Profile;
  MediumFamily Family;
  const char* Name;
};

// MMC profile numbers of the read-only and recordable media a drive may hold.
constexpr ProfileRow kProfiles[] = {
    {0x0000, MediumFamily::kUnknown, "no medium"},
    {0x0008, MediumFamily::kCd, "CD-ROM"},
    {0x0009, MediumFamily::kCd, "CD-R"},
    {0x000A, MediumFamily::kCd, "CD-RW"},
    {0x0010, MediumFamily::kDvd, "DVD-ROM"},
    {0x0011, MediumFamily::kDvd, "DVD-R"},
    {0x0012, MediumFamily::kDvd, "DVD-RAM"},
    {0x0013, MediumFamily::kDvd, "DVD-RW"},
    {0x0014, MediumFamily::kDvd, "DVD-RW"},
    {0x0015, MediumFamily::kDvd, "DVD-R DL"},
    {0x0016, MediumFamily::kDvd, "DVD-R DL"},
    {0x0017, MediumFamily::kDvd, "DVD-RW DL"},
    {0x0018, MediumFamily::kDvd, "DVD-Download"},
    {0x001A, MediumFamily::kDvd, "DVD+RW"},
    {0x001B, MediumFamily::kDvd, "DVD+R"},
    {0x002A, MediumFamily::kDvd, "DVD+RW DL"},
    {0x002B, MediumFamily::kDvd, "DVD+R DL"},
    {0x0040, MediumFamily::kBd, "BD-ROM"},
    {0x0041, MediumFamily::kBd, "BD-R"},
    {0x0042, MediumFamily::kBd, "BD-R"},
    {0x0043, MediumFamily::kBd, "BD-RE"},
};

}  // namespace

MediumKind KindOfProfile(uint16_t profile) {
  for (const ProfileRow& row : kProfiles) {
    // Name points at a string literal, so it stays valid for the whole run.
    if (row.Profile == profile) return MediumKind{row.Family, row.Name};
  }
  return MediumKind{};
}

uint32_t OneXBytesPerSecond(MediumFamily family) {
  switch (family) {
    // 75 sectors a second of 2048 bytes of user data each.
    case MediumFamily::kCd: return 153600;
    case MediumFamily::kDvd: return 1385000;
    case MediumFamily::kBd: return 4495000;
    case MediumFamily::kUnknown: break;
  }
  return 0;
}

uint32_t TimesOneXHundredths(uint64_t bytes_per_second, MediumFamily family) {
  uint32_t one_x = OneXBytesPerSecond(family);
  if (one_x == 0) return 0;
  return static_cast<uint32_t>(DivideRounded(bytes_per_second * 100, one_x));
}

uint32_t StatedOneXBytesPerSecond(MediumFamily family) {
  return family == MediumFamily::kCd ? 176400 : OneXBytesPerSecond(family);
}

uint32_t StatedTimesOneXHundredths(uint32_t kilobytes_per_second, MediumFamily family) {
  uint32_t one_x = StatedOneXBytesPerSecond(family);
  if (one_x == 0) return 0;
  // Widened before multiplying: kB/s times 100,000 passes 32 bits above 42,949 kB/s, and a 12x BD
  // already states about 53,940. For a CD at 8467 kB/s, 846,700,000 / 176,400 rounds to 4800,
  // which is 48x.
  return static_cast<uint32_t>(DivideRounded(uint64_t{kilobytes_per_second} * 1000 * 100, one_x));
}

const char* FamilyName(MediumFamily family) {
  switch (family) {
    case MediumFamily::kCd: return "CD";
    case MediumFamily::kDvd: return "DVD";
    case MediumFamily::kBd: return "BD";
    case MediumFamily::kUnknown: break;
  }
  return "unknown";
}

}  // namespace korvo::drive
