// The software interrupts the programs call and the functions they ask of each: the CD-ROM
// extensions on the multiplex interrupt, the device IOCTL on DOS's.
#pragma once

#include <stdint.h>

namespace korvo::irq {

constexpr uint8_t kMultiplex = 0x2F;
constexpr uint8_t kDos = 0x21;
constexpr uint16_t kInstallCheck = 0x1500;
constexpr uint16_t kAbstract = 0x1503;
constexpr uint16_t kDriveCheck = 0x150B;
constexpr uint16_t kVersion = 0x150C;
constexpr uint16_t kDriveLetters = 0x150D;
constexpr uint16_t kIoctlRemovable = 0x4408;
constexpr uint16_t kIoctlRemote = 0x4409;
// What 150Bh leaves in BX when the extensions are there.
constexpr uint16_t kSignature = 0xADAD;
// Bit 12 of 4409h's device attribute word: a redirected drive.
constexpr uint16_t kRemoteAttribute = 0x1000;

}  // namespace korvo::irq
