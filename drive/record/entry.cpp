/*
 * Turns the figures of a drive's test into an outcome, a note and an exit code. NoteEnding sets
 * the result from the reason the test halted, and the wording, Ran and the exit codes all read
 * that result, so it must be set first. RunExitCode then reduces the entries of a run to one code.
 */
#include "drive/record/entry.h"

namespace korvo::drive {

namespace {

// Whether no span of the test could be timed because the disc is too small for one.
bool TooSmallToTime(const DriveFigures& f) {
  // A scan without samples is not called too small; nor, below, is a test without zones. One zone
  // in another state is enough to rule it out.
  if (f.Scan) return f.Samples.Count != 0 && !f.Samples.Timeable;
  for (uint8_t i = 0; i < f.ZoneCount; ++i) {
    if (f.Zones[i].State != Timing::kTooShort) return false;
  }
  return f.ZoneCount != 0;
}

}  // namespace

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
  // Reached only by a value outside the enum; with no default above, compilers can warn of a case
  // left out.
  return "";
}

void AppendResult(Text& t, const DriveEntry& e) {
  t.Append(OutcomeName(e.Result));
  if (!e.Note.Empty()) t.Append(": ").Append(e.Note);
}

void NoteEnding(DriveEntry& e, const Text& interruption) {
  const DriveFigures& f = e.Figures;
  switch (f.Halted) {
    case Halt::kNone:
      // A plain tested result leaves the note as it was; only the too-small one writes it here.
      e.Result = TooSmallToTime(f) ? Outcome::kTooSmall : Outcome::kTested;
      if (e.Result == Outcome::kTooSmall) {
        e.Note = "the disc holds ";
        e.Note.AppendNumber(f.Capacity).Append(f.Capacity == 1 ? " sector" : " sectors");
      }
      break;
    case Halt::kTimeLimit:
      // Stopping at the limit still counts as tested, as does a full map below, so the exit code
      // depends on the sectors missing.
      e.Result = Outcome::kTested;
      e.Note = "time limit of ";
      e.Note.AppendNumber(f.TimeLimitSeconds).Append(" s reached");
      break;
    case Halt::kMapFull:
      e.Result = Outcome::kTested;
      e.Note = "damaged in too many places to follow";
      break;
    case Halt::kInterrupted:
      e.Result = Outcome::kInterrupted;
      e.Note = interruption;
      break;
    case Halt::kMediumGone:
      e.Result = Outcome::kCutShort;
      e.Note = "disc ejected or drive not ready during the test";
      break;
    case Halt::kDriveGone:
      e.Result = Outcome::kCutShort;
      e.Note = "the drive went away during the test";
      break;
    case Halt::kMediumChanged:
      e.Result = Outcome::kCutShort;
      e.Note = "the disc was changed during the test";
      break;
    case Halt::kNotKept:
      e.Result = Outcome::kCutShort;
      e.Note = "what was read could not be kept: the image or the map could not be written";
      break;
  }
}

// These are the four outcomes NoteEnding can set.
bool Ran(const DriveEntry& e) {
  return e.Result == Outcome::kTested || e.Result == Outcome::kTooSmall || e.Result == Outcome::kCutShort ||
         e.Result == Outcome::kInterrupted;
}

// Missing sectors matter only for tested and too small: an interrupted or cut-short test gives
// kNotTested even with none missing.
uint8_t ExitCodeOf(Outcome outcome, uint32_t missing) {
  switch (outcome) {
    case Outcome::kTested:
    case Outcome::kTooSmall: return missing == 0 ? exit_code::kTested : exit_code::kUnreadable;
    case Outcome::kInterrupted:
    case Outcome::kCutShort:
    case Outcome::kNotTested: return exit_code::kNotTested;
    case Outcome::kNoAccess: return exit_code::kNoAccess;
    case Outcome::kNotADrive: return exit_code::kNoDrive;
  }
  return exit_code::kNoDrive;
}

// The numerically highest code among the drives wins, so the order of the code values matters. No
// entries gives kNoDrive, and a nonzero interrupt replaces whatever was found.
uint8_t RunExitCode(const DriveEntry* entries, uint8_t count, uint8_t interrupt) {
  uint8_t code = count == 0 ? exit_code::kNoDrive : exit_code::kTested;
  for (uint8_t i = 0; i < count; ++i) {
    const DriveFigures& f = entries[i].Figures;
    // Three unreadable sectors and five not read make eight missing.
    uint8_t own = ExitCodeOf(entries[i].Result, f.Sectors(RangeKind::kUnreadable) + f.Sectors(RangeKind::kNotRead));
    if (own > code) code = own;
  }
  return interrupt != 0 ? interrupt : code;
}

}  // namespace korvo::drive
