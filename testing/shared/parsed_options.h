// A command line of korvo-drive parsed as a test looks at it, by either system's parser.
#pragma once

#include <string>
#include <vector>

#include "base/text.h"
#include "drive/record/options.h"
#include "testing/fakes/fake_drive_host.h"

namespace korvo::testkit {

struct Parsed {
  bool ok;
  drive::DriveOptions options;
  std::string error;
  std::vector<std::string> devices;
  std::string json;  // the path, empty for standard output
};

using Parser = bool (*)(const char* const* words, int count, drive::DriveHost& host, drive::DriveOptions& o,
                        Text& error);

inline Parsed ParseWith(Parser parse, const std::vector<const char*>& words) {
  Parsed p{};
  Text error;
  // The fake takes names under /dev/sr for drives, as the Linux host takes block devices.
  fakes::FakeDriveHost host;
  p.ok = parse(words.data(), static_cast<int>(words.size()), host, p.options, error);
  p.error = error.CStr();
  for (uint8_t i = 0; i < p.options.DeviceCount; ++i) p.devices.push_back(p.options.Devices[i]);
  if (p.options.JsonPath != nullptr) p.json = p.options.JsonPath;
  return p;
}

}  // namespace korvo::testkit
