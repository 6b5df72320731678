// What a drive's identity says in words, and how far its test got.
#pragma once

#include <stdint.h>

#include "base/text.h"
#include "platform/drive_host.h"

namespace korvo::drive {

// "no disc", "tray open", "not ready", "disc in" or "unknown".
const char* StateName(DriveState state);

// Vendor, model and revision in one line, the vendor left out where the model already begins
// with it (QEMU's model is "QEMU DVD-ROM"); empty when the drive named none of them.
Text DriveName(const Identity& id);

// "caddy", "tray", "pop-up", "changer", "magazine changer"; null for kUnknown.
const char* LoadingName(Loading loading);

// The designator types of VPD page 83h: "vendor specific", "T10 vendor ID", "EUI-64", "NAA",
// ..., "SCSI name"; "type N" past the known ones is not given (null).
const char* DesignatorTypeName(uint8_t type);

// The report's lines of abilities: what is read, what is done with audio, the mechanism.
enum class AbilityGroup : uint8_t { kReads, kAudio, kMechanism };

struct AbilityName {
  uint32_t Bit;
  AbilityGroup Group;
  const char* Words;  // in the report: "CD-R", "digital reads", "ejects"
  const char* Key;    // in the JSON: "reads_cd_r", "digital_audio", "ejects"
  const char* Otherwise = nullptr;  // a state's word when the bit is clear: "unlocked"
};

// Every ability:: bit once, in the report's order.
extern const AbilityName kAbilityNames[ability::kCount];

// "data" or "audio", from a track's control nibble.
const char* TrackKind(uint8_t control);

enum class Outcome : uint8_t {
  kNotTested,    // nothing to test: no disc, tray open, not ready; what an entry holds at first
  kTested,       // every phase ran, or the test's time ran out
  kTooSmall,     // every phase ran, but the disc is too small for any span to be timed
  kCutShort,     // the disc or the drive went away during the test
  kInterrupted,  // the run was asked to end during the test
  kNoAccess,     // the device could not be opened
  kNotADrive,    // the name given is no optical drive
};

// "tested", "too small to time", "test ended", "interrupted", "not tested", "no access",
// "not a drive".
const char* OutcomeName(Outcome outcome);

}  // namespace korvo::drive

namespace korvo::drive {

// The exit codes of korvo-drive. When several drives end differently, the highest one wins.
namespace exit_code {
constexpr uint8_t kTested = 0;      // every drive tested, every sector read
constexpr uint8_t kUnreadable = 1;  // every drive tested, some sectors unreadable or not read
constexpr uint8_t kUsage = 2;       // the command line was wrong
constexpr uint8_t kNotTested = 3;   // a drive had no disc, its tray open, was not ready, or lost or changed it
constexpr uint8_t kNoAccess = 4;    // a drive could not be opened (permissions)
constexpr uint8_t kNoDrive = 5;     // no optical drive found, or a name given is none
constexpr uint8_t kOutput = 6;      // the report, the JSON document or the picture could not be written whole
constexpr uint8_t kSavedRun = 7;    // a saved run (--report, --compare) is no document of this version's
}  // namespace exit_code

// The exit code one drive's test calls for; missing: its sectors unreadable or not read.
// An interrupted run ends with the interrupt's own code, which the flow knows.
uint8_t ExitCodeOf(Outcome outcome, uint32_t missing);

}  // namespace korvo::drive
