// A saved document read back into the records a run fills, so that its report and its picture
// can be made again without the drive: the reverse of the document's writer.
#pragma once

#include <stdint.h>

#include "base/text.h"
#include "drive/findings/document.h"
#include "drive/record/entry.h"

namespace korvo::drive {

enum class Reading : uint8_t {
  kRead,
  kNotJson,    // not JSON, or cut short
  kForeign,    // JSON, but no document of korvo-drive's
  kOlder,      // korvo-drive's, from a version that wrote an older format (or none)
  kNewer,      // korvo-drive's, in a format newer than this version knows
  kDamaged,    // korvo-drive's format, but a member missing, of the wrong kind or out of range
  kTooMany,    // more drives than there are entries for
};

// What the document says of the run as a whole, beyond the settings the writer takes.
struct SavedRun {
  RunFacts Facts;
  Text Interrupted;  // what ended the run early, empty when nothing did
  uint8_t ExitCode = 0;
};

// Reads the document in bytes into run and entries (room of them), and how many drives it
// holds into count. On anything but kRead, detail says what was wrong in a few words ("member
// "zones" of drive 2 is not what korvo-drive writes"), and the entries are not to be used. The
// drives' maps grow into map_room where one is given, as a run's do.
Reading ReadDocument(const char* bytes, uint32_t length, SavedRun& run, DriveEntry* entries, uint8_t room,
                     uint8_t& count, Text& detail, RangeRoom* map_room = nullptr);

}  // namespace korvo::drive
