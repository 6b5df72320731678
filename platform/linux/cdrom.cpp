/*
 * Answers the CD-ROM calls on the multiplex interrupt and two DOS IOCTL calls by changing the
 * caller's registers, and reports the state of a unit's drive. Call finds the handler in a table
 * by interrupt number and AX; the handlers look units up in the unit table and write to the
 * caller's buffer only through LowMemory. MediumStatus and Remark share one status descriptor per
 * drive, opened on first need and closed by the destructor.
 */
#include "platform/linux/cdrom.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "base/types.h"
#include "platform/interrupts.h"
#include "platform/linux/volume.h"

namespace korvo::linux_pc {

using drive::DriveState;

namespace {

// Any non-zero AX says "served"; callers test for zero only.
constexpr uint16_t kServed = 0x5AD8;
constexpr uint16_t kInvalidFunction = 1;
constexpr uint16_t kDriveNotReady = 21;
constexpr uint16_t kAbstractSize = 37;

void Fail(Regs& regs, uint16_t error) {
  regs.AX() = error;
  regs.Flags |= kCarryFlag;
}

// Clears the carry alone: flags of AAABh become AAAAh, and AX keeps the function number.
void Succeed(Regs& regs) { regs.Flags &= static_cast<uint16_t>(~kCarryFlag); }

}  // namespace

const LinuxCdrom::Function LinuxCdrom::kFunctions[] = {
    {irq::kMultiplex, irq::kInstallCheck, &LinuxCdrom::InstallCheck},
    {irq::kMultiplex, irq::kDriveLetters, &LinuxCdrom::DriveLetters},
    {irq::kMultiplex, irq::kDriveCheck, &LinuxCdrom::DriveCheck},
    {irq::kMultiplex, irq::kVersion, &LinuxCdrom::Version},
    {irq::kMultiplex, irq::kAbstract, &LinuxCdrom::Abstract},
    {irq::kDos, irq::kIoctlRemote, &LinuxCdrom::IoctlRemote},
    {irq::kDos, irq::kIoctlRemovable, &LinuxCdrom::IoctlRemovable},
};

void LinuxCdrom::Call(uint8_t number, Regs& regs) {
  for (const Function& f : kFunctions) {
    // The whole of AX must match as well as the interrupt, so 4409h on 2Fh gets no answer.
    if (f.Number != number || f.Ax != regs.AX()) continue;
    // Without units the extensions are not installed, and nothing answers on 2Fh.
    if (number == irq::kMultiplex && units_.Units().empty()) return;
    (this->*f.Answer)(regs);
    // The search must end here: a handler may have changed AX, and a later row could match the new
    // value.
    return;
  }
}

// Needs at least one unit for front(), which Call ensures. Units D:, E: and F: give BX = 3 and CL
// = 3; CH is kept.
void LinuxCdrom::InstallCheck(Regs& regs) {
  const std::vector<LinuxUnit>& units = units_.Units();
  regs.BX() = static_cast<uint16_t>(units.size());
  regs.CL() = units.front().Drive;
}

void LinuxCdrom::DriveLetters(Regs& regs) {
  const std::vector<LinuxUnit>& units = units_.Units();
  // Drive letters end at Z, so at most 26 bytes.
  uint16_t count = static_cast<uint16_t>(std::min<size_t>(units.size(), 26));
  uint8_t* out = low_.Resolve(regs.ES, regs.BX(), count);
  // The call has no error to report, so a buffer that does not resolve leaves memory and registers
  // alone.
  if (out == nullptr) return;
  for (uint16_t i = 0; i < count; ++i) out[i] = units[i].Drive;
}

void LinuxCdrom::DriveCheck(Regs& regs) {
  regs.BX() = irq::kSignature;
  // The range is tested before the cast, which would turn 0103h into 3 and answer for D:.
  bool served = regs.CX() <= 0xFF && units_.Find(static_cast<uint8_t>(regs.CX())) != nullptr;
  regs.AX() = served ? kServed : 0;
}

void LinuxCdrom::Version(Regs& regs) {
  DriverVersion v = units_.Version();
  regs.BH() = v.Major;
  regs.BL() = v.Minor;
}

void LinuxCdrom::Abstract(Regs& regs) {
  const LinuxUnit* unit = regs.CX() <= 0xFF ? units_.Find(static_cast<uint8_t>(regs.CX())) : nullptr;
  if (unit == nullptr) return Fail(regs, static_cast<uint16_t>(code::kInvalidDrive));
  uint8_t* out = low_.Resolve(regs.ES, regs.BX(), kAbstractSize + 1);
  VolumeInfo volume{};
  // Both checks come before the first byte is written, so a failed call leaves the buffer as it
  // was. A buffer that does not resolve gives the same error as an unreadable disc.
  if (out == nullptr || !ReadVolume(unit->Source, volume)) return Fail(regs, kDriveNotReady);
  std::copy(volume.Abstract, volume.Abstract + kAbstractSize, out);
  out[kAbstractSize] = 0;
  Succeed(regs);
}

const LinuxUnit* LinuxCdrom::IoctlUnit(Regs& regs) {
  // Zero has to be caught first, as 0 - 1 would wrap to drive 255. BL = 4 gives 3, which is D:.
  if (regs.BL() == 0) return nullptr;
  return units_.Find(static_cast<uint8_t>(regs.BL() - 1));
}

// A drive that is not a CD unit, C: included, answers as a drive that does not exist.
void LinuxCdrom::IoctlRemote(Regs& regs) {
  if (IoctlUnit(regs) == nullptr) return Fail(regs, static_cast<uint16_t>(code::kInvalidDrive));
  regs.DX() = irq::kRemoteAttribute;
  Succeed(regs);
}

// DOS gives CD-ROM drives, being redirected, "invalid function" here.
void LinuxCdrom::IoctlRemovable(Regs& regs) {
  Fail(regs, IoctlUnit(regs) == nullptr ? static_cast<uint16_t>(code::kInvalidDrive) : kInvalidFunction);
}

LinuxCdrom::~LinuxCdrom() {
  for (auto& [drive, fd] : status_fds_)
    if (fd >= 0) close(fd);
}

// A failed open is remembered as well, as -1 with its errno, so later calls for the drive get the
// first result without another try.
int LinuxCdrom::StatusDescriptor(const LinuxUnit& unit, int& open_error) {
  auto known = status_fds_.find(unit.Drive);
  if (known == status_fds_.end()) {
    // O_NONBLOCK: without it the open would close an open tray or fail on an empty drive.
    int fd = open(unit.Device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // errno is taken before emplace, whose allocation could change it.
    open_errors_[unit.Drive] = fd < 0 ? errno : 0;
    known = status_fds_.emplace(unit.Drive, fd).first;
  }
  open_error = open_errors_[unit.Drive];
  return known->second;
}

int LinuxCdrom::MediumStatus(uint8_t drive) {
  const LinuxUnit* unit = units_.Find(drive);
  if (unit == nullptr || unit->Device.empty()) return code::kOk;
  int open_error = 0;
  int fd = StatusDescriptor(*unit, open_error);
  // Of the open errors only ENOMEDIUM speaks of the disc; one such as EACCES says nothing about it
  // and counts as kOk.
  if (fd < 0) return open_error == ENOMEDIUM ? code::kDriveNotReady : code::kOk;
  DriveState state = AskDriveState(fd);
  return state == DriveState::kUnknown || state == DriveState::kDiscIn ? code::kOk : code::kDriveNotReady;
}

Text LinuxCdrom::Remark(uint8_t drive) {
  const LinuxUnit* unit = units_.Find(drive);
  if (unit == nullptr || unit->Device.empty()) return Text();
  Text root = Text().AppendChar(DriveLetter(drive)).Append(":\\");
  Text device(unit->Device.c_str());
  int open_error = 0;
  int fd = StatusDescriptor(*unit, open_error);
  // The label may still come from udev without opening the device, and then only the abstract is
  // reported as unread.
  if (fd < 0 && (open_error == EACCES || open_error == EPERM)) {
    std::string label;
    const char* unread = ReadUdevLabel(unit->Device, label) ? ": abstract of " : ": label and abstract of ";
    return Text("no access to ").Append(device).Append(unread).Append(root).Append(" not read");
  }
  if (fd < 0) return open_error == ENOMEDIUM ? Text("no disc in ").Append(root) : Text();
  // The descriptor is kept but the state is asked anew, so a disc put in between two calls is
  // noticed.
  switch (AskDriveState(fd)) {
    case DriveState::kNoDisc:
      return Text("no disc in ").Append(root).Append(" (").Append(device).AppendChar(')');
    case DriveState::kTrayOpen:
      return Text("tray of ").Append(root).Append(" open (").Append(device).AppendChar(')');
    case DriveState::kNotReady:
      return Text(root).Append(" not ready (").Append(device).AppendChar(')');
    case DriveState::kDiscIn:
      if (!unit->MountPoint.empty()) return Text();
      return Text("disc in ").Append(root).Append(" not mounted; as root: mount ").Append(device).Append(" DIR");
    default:
      return Text();
  }
}

}  // namespace korvo::linux_pc
