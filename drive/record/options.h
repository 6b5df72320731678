// What korvo-drive's command line asks of a run, in either system's spelling: one record that
// each system's parser fills.
#pragma once

#include <stdint.h>

namespace korvo::drive {

constexpr uint8_t kMaxNamedDrives = 16;

struct DriveOptions {
  bool Help = false;
  bool Version = false;
  bool Json = false;
  const char* JsonPath = nullptr;  // null: standard output
  uint32_t ZoneMib = 8;
  uint32_t SeekStart = 1;
  bool Scan = false;              // every sector, in place of the zones
  uint32_t TimeLimitSeconds = 0;  // 0: the default limit
  const char* PicturePath = nullptr;  // the picture's file, null for none
  // What a scan keeps (--map, --image): the map's file, or null for the image's own at
  // IMAGE.map; the image's, or null for none. Either one implies Scan.
  const char* MapPath = nullptr;
  const char* ImagePath = nullptr;
  // A saved run's document read again (--report), or two side by side (--compare).
  uint8_t SavedCount = 0;
  const char* Saved[2] = {};
  bool Compare = false;
  bool Measuring = false;   // an option of a drive test was given: --scan, --zone-size, ...
  uint8_t DeviceCount = 0;  // 0: every drive of the machine
  const char* Devices[kMaxNamedDrives] = {};
};

}  // namespace korvo::drive
