// korvo-drive's record of one drive: what it says of itself, what its test measured, how far
// the test got; and the exit code a run's entries call for.
#pragma once

#include <stdint.h>

#include "base/text.h"
#include "drive/record/figures.h"
#include "platform/drive_host.h"

namespace korvo::drive {

// A run tests at most this many drives, and a saved run is read with as many, alone or beside
// another.
constexpr uint8_t kMostDrives = 32;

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

struct DriveEntry {
  Identity Id;
  DriveFigures Figures;
  Outcome Result = Outcome::kNotTested;
  Text Note;  // one line on what stopped the test, empty when nothing did
};

// "tested: time limit of 60 s reached": the outcome's name, and the note after it.
void AppendResult(Text& t, const DriveEntry& e);

// The entry's result and note from how its test ended; what an interrupt's note says.
void NoteEnding(DriveEntry& e, const Text& interruption);

// Whether the entry's drive was read, so that it has figures to show.
bool Ran(const DriveEntry& e);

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
constexpr uint8_t kKept = 8;        // a map or an image (--map, --image) could not be used, made or written
}  // namespace exit_code

// The exit code one drive's test calls for; missing: its sectors unreadable or not read.
// An interrupted run ends with the interrupt's own code, which the flow knows.
uint8_t ExitCodeOf(Outcome outcome, uint32_t missing);

// The exit code of a run's drives' endings, or the interrupt's when one came (not 0).
uint8_t RunExitCode(const DriveEntry* entries, uint8_t count, uint8_t interrupt);

}  // namespace korvo::drive
