// DOS: one CD unit of the CD-ROM extensions, read by the extensions' absolute read (INT 2Fh
// AX=1508h) into a DOS memory block of 64 KiB of its own, and timed by the timer chip.
#pragma once

#include <stdint.h>

#include "platform/drive_host.h"
#include "platform/platform.h"

namespace korvo::dos {

class CdDrive final : public drive::DrivePort {
 public:
  explicit CdDrive(Console& clock) : clock_(clock) {}
  ~CdDrive();
  CdDrive(const CdDrive&) = delete;
  CdDrive& operator=(const CdDrive&) = delete;

  /// The unit's drive number (0 = A:). False when DOS has no 64 KiB block left for reading.
  bool Open(uint8_t unit);
  /// From the device status (IOCTL input 6): disc in, no disc, tray open; kUnknown when the
  /// driver does not answer.
  drive::DriveState Status();
  /// Takes the driver's media changes so far as seen, so that a later one is the test's own.
  void Settle() { MediaChanged(); }
  /// The disc's sectors: the driver's volume size (IOCTL input 8), or 150 fewer, or the ISO
  /// 9660 volume's size from its primary descriptor, the first whose last sector reads. 0
  /// when none does.
  uint32_t Capacity();

  /// What the driver tells of the drive and its disc: the abilities its device status word
  /// names (IOCTL input 6), and the table of contents from the audio disc info (input 10) and
  /// each track's audio track info (input 11), only where the driver answers them.
  void Describe(drive::Identity& id);

  drive::ReadResult Read(uint32_t lba, uint16_t sectors) override;
  // The read block lies beyond the data segment: KDRIVE keeps no image.
  const uint8_t* Bytes() override { return nullptr; }
  uint64_t Microseconds() override;
  // DOS keeps no processor time: the program has the machine to itself.
  bool ProcessorMicroseconds(uint64_t&) override { return false; }

  // The first bytes of the read block, for what the drive reads about its disc.
  uint8_t BlockByte(uint16_t offset) const;

 private:
  // 0, or the device status word's error bit and code (0x8000 | code) of an IOCTL input
  // whose control block is code, then count bytes.
  uint16_t IoctlInput(uint8_t code, uint16_t count, uint8_t argument = 0);
  void ReadContents(drive::TableOfContents& toc);
  drive::ReadResult Classify(uint16_t error);
  // The extensions' media changed (IOCTL input 9): true only when the driver says so.
  bool MediaChanged();

  Console& clock_;
  uint8_t unit_ = 0;
  uint16_t block_ = 0;  // the read block's segment, 0 while none
  uint8_t request_[26] = {};
  uint8_t control_[8] = {};
};

}  // namespace korvo::dos
