/*
 * Gives the words for a drive's state, name and test outcome, and the exit code an outcome calls
 * for. The functions keep no state and do not depend on each other.
 */
#include "drive/identity.h"

namespace korvo::drive {

const char* StateName(DriveState state) {
  switch (state) {
    case DriveState::kNoDisc: return "no disc";
    case DriveState::kTrayOpen: return "tray open";
    case DriveState::kNotReady: return "not ready";
    case DriveState::kDiscIn: return "disc in";
    case DriveState::kUnknown: break;
  }
  return "unknown";
}

Text DriveName(const Identity& id) {
  Text t;
  // A model shorter than the vendor cannot begin with it, and this test also keeps id.Model[i]
  // within its length. "QEMU" with "QEMU DVD-ROM" matches in all four letters, so the vendor is
  // dropped.
  bool repeated = !id.Vendor.Empty() && id.Model.Length() >= id.Vendor.Length();
  for (uint16_t i = 0; repeated && i < id.Vendor.Length(); ++i) repeated = id.Model[i] == id.Vendor[i];
  if (!repeated) t.Append(id.Vendor);
  const Text* rest[] = {&id.Model, &id.Revision};
  for (const Text* part : rest) {
    if (part->Empty()) continue;
    if (!t.Empty()) t.AppendChar(' ');
    t.Append(*part);
  }
  return t;
}

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kTested: return "tested";
    case Outcome::kTooSmall: return "too small to time";
    case Outcome::kCutShort: return "test ended";
    case Outcome::kInterrupted: return "interrupted";
    case Outcome::kNotTested: return "not tested";
    case Outcome::kNoAccess: return "no access";
    case Outcome::kNotADrive: return "not a drive";
  }
  return "";
}

}  // namespace korvo::drive

namespace korvo::drive {

uint8_t ExitCodeOf(Outcome outcome, uint32_t missing) {
  switch (outcome) {
    case Outcome::kTested:
    // Missing sectors change the code only here; an outcome that ended early keeps its own code
    // whatever the count.
    case Outcome::kTooSmall: return missing == 0 ? exit_code::kTested : exit_code::kUnreadable;
    case Outcome::kInterrupted:
    case Outcome::kCutShort:
    case Outcome::kNotTested: return exit_code::kNotTested;
    case Outcome::kNoAccess: return exit_code::kNoAccess;
    case Outcome::kNotADrive: return exit_code::kNoDrive;
  }
  return exit_code::kNoDrive;
}

}  // namespace korvo::drive
