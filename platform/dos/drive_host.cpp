/*
 * Ties a CD drive test to DOS: finds units through the multiplex interrupt, opens one for reading,
 * and carries text to the console and documents to files. The unit list is built on the first
 * DeviceName call and kept. OpenDrive aims the host's one CdDrive at the named unit, so a later
 * call turns an earlier port to the new unit. Each output has a slot holding its sink and path;
 * CreateOutput fills it, and CloseOutput or DiscardOutput must follow with the same slot.
 */
#include "platform/dos/drive_host.h"

#include "platform/document_name.h"
#include "platform/dos/machine.h"
#include "platform/interrupts.h"

namespace korvo::dos {

using drive::DriveState;
using drive::Opening;

// Text after the last newline waits in line_ until a later newline brings it out.
void ConsoleSink::Put(const char* bytes, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (bytes[i] == '\n') {
      screen_.Write(line_);
      screen_.EndRow();
      line_.Clear();
    } else {
      line_.AppendChar(static_cast<uint8_t>(bytes[i]));
    }
  }
}

// A full buffer is written when the next byte comes: 1000 bytes into an empty one write 512 and
// leave 488 for Flush.
void FileSink::Put(const char* bytes, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (used_ == sizeof buffer_) Flush();
    buffer_[used_++] = static_cast<uint8_t>(bytes[i]);
  }
}

// Empties the buffer even after a failure, so Put always has room; later bytes are dropped and the
// first code stands.
bool FileSink::Flush() {
  if (used_ != 0 && failure_ == 0) failure_ = files_.WriteRecords(handle_, buffer_, used_);
  used_ = 0;
  return failure_ == 0;
}

namespace {

constexpr uint16_t kMostNumbered = 999;
// DOS's names: eight characters before the extension.
constexpr uint8_t kBaseMost = 8;

Text DosReason(int failure) {
  Text t;
  if (failure == code::kDiskFull) return "disk full";
  t.Append("DOS error ").AppendNumber(static_cast<uint32_t>(failure));
  return t;
}

}  // namespace

DosDriveHost::DosDriveHost() {
  // Must precede StartConsole, which already checks for a break and would end the program on one.
  screen_.LeaveBreaksToCaller();
  screen_.StartConsole();
}

uint8_t DosDriveHost::Interruption(Text& what) {
  if (!screen_.BreakPending()) return 0;
  what = "Ctrl-C";
  return 255;
}

bool DosDriveHost::NamesDrive(const char* word) {
  return word[0] != '\0' && word[1] == ':' && word[2] == '\0';
}

void DosDriveHost::Say(const Text& line) {
  screen_.Write(line);
  screen_.EndRow();
}

// The CD units: 1500h for the count, 150Dh for their drive numbers.
void DosDriveHost::ListUnits() {
  // Set before the query, so that finding no units is remembered too.
  listed_ = true;
  Regs r = DosCall(irq::kInstallCheck);
  // Stays 0 when no extensions answer, which then reads as no units.
  r.BX() = 0;
  Raise(irq::kMultiplex, r);
  uint16_t count = r.BX();
  if (count == 0) return;
  uint8_t letters[26];
  if (count > sizeof letters) count = sizeof letters;
  // 0xFF marks entries the driver leaves unfilled; the test against 26 below skips them.
  for (uint8_t& b : letters) b = 0xFF;
  r = DosCall(irq::kDriveLetters);
  r.BX() = Near(letters);
  Raise(irq::kMultiplex, r);
  for (uint16_t i = 0; i < count && unit_count_ < kMaxUnits; ++i) {
    if (letters[i] < 26) units_[unit_count_++] = letters[i];
  }
}

bool DosDriveHost::DeviceName(uint8_t index, Text& name) {
  if (!listed_) ListUnits();
  if (index >= unit_count_) return false;
  name.Clear();
  name.AppendChar(static_cast<uint8_t>('A' + units_[index])).AppendChar(':');
  return true;
}

// Whether the extensions take drive number unit for one of theirs (150Bh).
bool DosDriveHost::IsCdUnit(uint8_t unit) {
  Regs r = DosCall(irq::kDriveCheck);
  r.BX() = 0;
  r.CX() = unit;
  Raise(irq::kMultiplex, r);
  // The signature shows that the extensions answered, AX whether the drive is theirs.
  return r.BX() == irq::kSignature && r.AX() != 0;
}

// The extensions' version (150Ch) as "CD-ROM extensions 2.23".
Text DosDriveHost::DriverName() {
  if (driver_.Empty()) {
    Regs r = DosCall(irq::kVersion);
    r.BX() = 0;
    Raise(irq::kMultiplex, r);
    driver_ = "CD-ROM extensions ";
    driver_.AppendNumber(r.BH()).AppendChar('.').AppendTwoDigits(r.BL());
  }
  return driver_;
}

Opening DosDriveHost::OpenDrive(const char* name, drive::Identity& id, drive::DrivePort*& port, Text& note,
                                Text& hint) {
  // Clearing bit 20h makes the letter a capital: "d:" gives D, unit 3.
  uint8_t letter = static_cast<uint8_t>(name[0] & ~0x20);
  uint8_t unit = static_cast<uint8_t>(letter - 'A');
  id.Device.Clear();
  id.Device.AppendChar(letter).AppendChar(':');
  id.Shown = "drive ";
  id.Shown.AppendChar(letter);
  if (!IsCdUnit(unit)) {
    note = "not a CD unit of the CD-ROM extensions";
    return Opening::kNotADrive;
  }
  id.Driver = DriverName();
  id.Unit = static_cast<uint32_t>(unit) + 1;
  if (!cd_.Open(unit)) {
    note = "no DOS memory for a 64 KiB read block";
    hint = note;
    return Opening::kNoAccess;
  }
  id.State = cd_.Status();
  cd_.Describe(id);
  // The size is read from the disc, so only from a disc that is there.
  uint32_t capacity = id.State == DriveState::kDiscIn ? cd_.Capacity() : 0;
  if (capacity != 0) {
    id.HasCapacity = true;
    id.Capacity = capacity;
    id.SectorBytes = drive::kSectorBytes;
  }
  // Comes after the status and size queries, so that a change they met is not counted against the
  // test.
  cd_.Settle();
  port = &cd_;
  return Opening::kOpen;
}

// Never over a file that is already there: a run only writes what it made.
Sink* DosDriveHost::CreateOutput(drive::Output which, const char* path, Text& made, Text& reason) {
  Handle file = kNoHandle;
  Text name(path);
  int failure = files_.CreateText(name, file);
  // Only an existing file leads to another name, built afresh from path each time; another failure
  // ends the search at once.
  for (uint16_t n = 1; failure == code::kFileExists && n <= kMostNumbered; ++n) {
    name = NumberedName(path, n, kBaseMost);
    failure = files_.CreateText(name, file);
  }
  if (failure != 0) {
    reason = "cannot create ";
    reason.Append(name);
    if (failure == code::kFileExists) {
      reason.Append(" (file exists)");
    } else {
      reason.Append(" (").Append(DosReason(failure)).AppendChar(')');
    }
    return nullptr;
  }
  made = name;
  uint8_t slot = static_cast<uint8_t>(which);
  output_paths_[slot] = name;
  outputs_[slot].Start(file);
  return &outputs_[slot];
}

drive::Delivery DosDriveHost::CloseOutput(drive::Output which, Text& reason) {
  uint8_t slot = static_cast<uint8_t>(which);
  FileSink& out = outputs_[slot];
  // The last piece is still in the buffer, so it goes out before the failure is read and the
  // handle closed.
  bool whole = out.Flush();
  int failure = out.Failure();
  int closed = files_.CloseText(out.File());
  // A close failure counts only when the writing went well, so the earlier reason is the one told.
  if (closed != 0 && whole) {
    whole = false;
    failure = closed;
  }
  if (whole) return drive::Delivery::kWhole;
  reason = DosReason(failure);
  files_.Delete(output_paths_[slot]);
  return drive::Delivery::kRemoved;
}

// Buffered bytes are not written, since the file goes; it is closed before it is deleted.
void DosDriveHost::DiscardOutput(drive::Output which) {
  uint8_t slot = static_cast<uint8_t>(which);
  files_.CloseText(outputs_[slot].File());
  files_.Delete(output_paths_[slot]);
}

Text DosDriveHost::SystemName() {
  Regs r = DosCall(0x3000);
  Raise(irq::kDos, r);
  Text t("DOS ");
  // AL is the major number, AH the minor: 6 and 22 give "DOS 6.22".
  t.AppendNumber(r.AL()).AppendChar('.').AppendTwoDigits(r.AH());
  return t;
}

}  // namespace korvo::dos
