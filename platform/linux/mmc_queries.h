// Linux: the read-only MMC commands the kernel lets a cdrom-group member send on a read-only
// open, through sg3_utils' libsgutils2: INQUIRY (and its pages 00h, 80h and 83h), GET
// CONFIGURATION, READ CAPACITY, MODE SENSE (the capabilities page 2Ah) and READ TOC. None of
// them moves or spins the drive.
#pragma once

#include "platform/drive_host.h"

namespace korvo::linux_pc {

// Fills what the drive answers: the vendor, model and revision where sysfs left them empty,
// the serial number and the first designator, the current profile and the profile list, the
// capacity, the abilities, loading mechanism, maximum and current read speed and buffer size,
// and the disc's table of contents. A command answered by a unit attention (a disc change, a
// reset) is sent once more; one that the drive refuses, that finds no disc or that fails
// otherwise leaves its fields unknown.
void QueryDrive(int fd, drive::Identity& id);

// The disc's size in sectors now (READ CAPACITY), as QueryDrive reads it; false when the drive
// does not answer.
bool ReadCapacity(int fd, uint32_t& sectors);

}  // namespace korvo::linux_pc
