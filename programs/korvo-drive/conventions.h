// How each system's korvo-drive is called and speaks: its parser and help, its names, its
// screen's characters, and whether it reads saved runs again. Each program links its own.
#pragma once

#include "drive/program.h"

namespace korvo::drive {

// --options and device paths, UTF-8; saved runs read again.
extern const Conventions kUnixConventions;
// /OPTIONS and drive letters, code page 437; no saved runs and no picture (no room in KDRIVE's
// 64 KiB of code).
extern const Conventions kDosConventions;

}  // namespace korvo::drive
