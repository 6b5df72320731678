// Linux: the read-only MMC commands the kernel lets a cdrom-group member send on a read-only
// open, through sg3_utils' libsgutils2: INQUIRY, GET CONFIGURATION, READ CAPACITY and MODE
// SENSE (the capabilities page 2Ah). None of them moves or spins the drive.
#pragma once

#include "platform/drive_host.h"

namespace korvo::linux_pc {

// Fills what the drive answers: the vendor, model and revision where sysfs left them empty,
// the current profile, the capacity, the maximum read speed and the buffer size. A command
// that fails leaves its fields unset.
void QueryDrive(int fd, drive::Identity& id);

}  // namespace korvo::linux_pc
