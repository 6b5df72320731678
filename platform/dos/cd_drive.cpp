#include "platform/dos/cd_drive.h"

#include "platform/dos/machine.h"
#include "platform/interrupts.h"

namespace korvo::dos {

using drive::DriveState;
using drive::ReadResult;

namespace {

constexpr uint16_t kAbsoluteRead = 0x1508;
constexpr uint16_t kDriverRequest = 0x1510;
constexpr uint8_t kIoctlInput = 3;
constexpr uint8_t kDeviceStatus = 6;
constexpr uint8_t kVolumeSize = 8;
constexpr uint8_t kMediaChanged = 9;
constexpr uint8_t kAudioDiscInfo = 10;
constexpr uint8_t kAudioTrackInfo = 11;
constexpr uint16_t kInvalidDrive = 15;
constexpr uint16_t kInvalidChange = 34;  // DOS's error for the driver's "invalid disk change"
constexpr uint16_t kStatusError = 0x8000;
constexpr uint32_t kDoorOpen = 1u << 0;
constexpr uint32_t kNoDisc = 1u << 11;
constexpr uint32_t kLeadIn = 150;
constexpr uint16_t kBlockParagraphs = drive::kRequestBytes / 16;

uint32_t Little32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// A Red Book address (frame, second, minute, then a zero byte) as a sector: 00:02:00 is sector 0.
uint32_t RedBookSector(const uint8_t* p) {
  uint32_t frames = (uint32_t{p[2]} * 60 + p[1]) * 75 + p[0];
  return frames > kLeadIn ? frames - kLeadIn : 0;
}

struct StatusBit {
  uint32_t Mask;
  uint32_t Ability;
  bool WhenSet;  // the bit says so when set (the lock's bit says "unlocked")
};

// The device status word's bits that name an ability.
constexpr StatusBit kStatusBits[] = {
    {1u << 1, drive::ability::kLocked, false},        {1u << 2, drive::ability::kReadsRaw, true},
    {1u << 4, drive::ability::kPlaysAudio, true},     {1u << 8, drive::ability::kAudioChannels, true},
    {1u << 9, drive::ability::kRedBook, true},        {1u << 12, drive::ability::kSubchannels, true},
};

}  // namespace

CdDrive::~CdDrive() {
  if (block_ == 0) return;
  uint16_t ax = 0x4900;
  DosShortCallEs(ax, block_);
}

bool CdDrive::Open(uint8_t unit) {
  unit_ = unit;
  if (block_ != 0) return true;
  // 32 sectors fill 64 KiB exactly, the whole data segment: the block is one of DOS's own.
  uint16_t ax = 0x4800;
  uint16_t dx = 0;
  if (DosShortCall(ax, kBlockParagraphs, 0, dx) != 0) return false;
  block_ = ax;
  return true;
}

uint16_t CdDrive::IoctlInput(uint8_t code, uint16_t count, uint8_t argument) {
  for (uint8_t& b : request_) b = 0;
  for (uint8_t& b : control_) b = 0;
  control_[0] = code;
  control_[1] = argument;
  request_[0] = sizeof request_;
  request_[2] = kIoctlInput;
  uint16_t at = Near(control_);
  uint16_t ds = DataSegment();
  request_[14] = static_cast<uint8_t>(at);
  request_[15] = static_cast<uint8_t>(at >> 8);
  request_[16] = static_cast<uint8_t>(ds);
  request_[17] = static_cast<uint8_t>(ds >> 8);
  request_[18] = static_cast<uint8_t>(count);
  request_[19] = static_cast<uint8_t>(count >> 8);
  Regs r = DosCall(kDriverRequest);
  r.BX() = Near(request_);
  r.CX() = unit_;
  Raise(irq::kMultiplex, r);
  uint16_t status = static_cast<uint16_t>(request_[3] | (request_[4] << 8));
  return (status & kStatusError) != 0 ? static_cast<uint16_t>(kStatusError | (status & 0xFF)) : 0;
}

DriveState CdDrive::Status() {
  if (IoctlInput(kDeviceStatus, 5) != 0) return DriveState::kNotReady;
  uint32_t status = Little32(control_ + 1);
  if ((status & kDoorOpen) != 0) return DriveState::kTrayOpen;
  if ((status & kNoDisc) != 0) return DriveState::kNoDisc;
  return DriveState::kDiscIn;
}

void CdDrive::Describe(drive::Identity& id) {
  if (IoctlInput(kDeviceStatus, 5) == 0) {
    uint32_t status = Little32(control_ + 1);
    for (const StatusBit& b : kStatusBits) {
      id.AbilitiesKnown |= b.Ability;
      if (((status & b.Mask) != 0) == b.WhenSet) id.Abilities |= b.Ability;
    }
  }
  if (id.State == DriveState::kDiscIn) ReadContents(id.Toc);
}

// The control byte of the audio track info holds the control nibble above the ADR nibble.
void CdDrive::ReadContents(drive::TableOfContents& toc) {
  if (IoctlInput(kAudioDiscInfo, 7) != 0) return;
  uint8_t first = control_[1];
  uint8_t last = control_[2];
  if (first == 0 || last < first || last > drive::kMaxTracks) return;
  uint32_t lead_out = RedBookSector(control_ + 3);
  for (uint8_t track = first; track <= last; ++track) {
    if (IoctlInput(kAudioTrackInfo, 7, track) != 0) return;
    toc.TrackStart[track - first] = RedBookSector(control_ + 2);
    toc.TrackControl[track - first] = static_cast<uint8_t>(control_[6] >> 4);
  }
  toc.FirstTrack = first;
  toc.LastTrack = last;
  toc.LeadOut = lead_out;
  toc.Known = true;
}

uint32_t CdDrive::Capacity() {
  // DOSBox's driver counts the two seconds before sector 0 into the volume size (150 sectors
  // too many): a size holds only when its last sector can be read.
  uint32_t candidates[3] = {0, 0, 0};
  if (IoctlInput(kVolumeSize, 5) == 0) {
    candidates[0] = Little32(control_ + 1);
    if (candidates[0] > kLeadIn) candidates[1] = candidates[0] - kLeadIn;
  }
  // An ISO 9660 disc names its size in its primary volume descriptor, sector 16.
  if (Read(16, 1) == ReadResult::kOk && BlockByte(0) == 1 && BlockByte(1) == 'C' && BlockByte(2) == 'D' &&
      BlockByte(3) == '0' && BlockByte(4) == '0' && BlockByte(5) == '1') {
    uint8_t size[4] = {BlockByte(80), BlockByte(81), BlockByte(82), BlockByte(83)};
    candidates[2] = Little32(size);
  }
  for (uint32_t sectors : candidates) {
    if (sectors > 16 && Read(sectors - 1, 1) == ReadResult::kOk) return sectors;
  }
  return 0;
}

bool CdDrive::MediaChanged() { return IoctlInput(kMediaChanged, 2) == 0 && control_[1] == 0xFF; }

ReadResult CdDrive::Classify(uint16_t error) {
  if (error == kInvalidDrive) return ReadResult::kDriveGone;
  // A failed read does not say whether the sector is bad or the disc gone or changed: the
  // drive's state and its media changed do.
  if (Status() != DriveState::kDiscIn) return ReadResult::kMediumGone;
  return error == kInvalidChange || MediaChanged() ? ReadResult::kMediumChanged : ReadResult::kUnreadable;
}

ReadResult CdDrive::Read(uint32_t lba, uint16_t sectors) {
  if (sectors > drive::kRequestSectors) sectors = drive::kRequestSectors;
  Regs r = DosCall(kAbsoluteRead);
  r.ES = block_;
  r.BX() = 0;
  r.CX() = unit_;
  r.SI = static_cast<uint16_t>(lba >> 16);
  r.DI = static_cast<uint16_t>(lba);
  r.DX() = sectors;
  Raise(irq::kMultiplex, r);
  if ((r.Flags & kCarryFlag) == 0) return ReadResult::kOk;
  return Classify(r.AX());
}

uint64_t CdDrive::Microseconds() {
  Stamp s = clock_.ReadMonotonic();
  return static_cast<uint64_t>(s.Seconds) * 1000000u + s.Nanoseconds / 1000u;
}

uint8_t CdDrive::BlockByte(uint16_t offset) const { return PeekByte(block_, offset); }

}  // namespace korvo::dos
