// What a drive's identity says in words: its states, its name, its medium, its abilities.
#pragma once

#include <stdint.h>

#include "base/text.h"
#include "drive/record/media.h"
#include "platform/drive_host.h"

namespace korvo::drive {

// "no disc", "tray open", "not ready", "disc in" or "unknown".
const char* StateName(DriveState state);

// Vendor, model and revision in one line, the vendor left out where the model already begins
// with it (QEMU's model is "QEMU DVD-ROM"); empty when the drive named none of them.
Text ProductName(const Identity& id);

// "/dev/sr0  QEMU DVD-ROM 2.5+": the device, then two blanks and the product's name where the
// drive gives one.
Text DeviceAndProduct(const Identity& id);

// The medium the drive holds, from its profile: the family kUnknown and the name "unknown"
// where it gives none.
MediumKind KindOfMedium(const Identity& id);

// "CD-ROM, 333000 sectors (650.4 MiB)": the medium's name (unknown where the drive gives no
// profile), and its size where it gives one.
void AppendMedium(Text& t, const Identity& id, const char* unknown);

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

}  // namespace korvo::drive
