#include "platform/linux/volume.h"

namespace korvo::linux_pc {

bool ReadVolume(const std::string&, VolumeInfo&) { return false; }

}  // namespace korvo::linux_pc
