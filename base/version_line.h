// The first line of --version, in the GNU form; the lines after it are kLicenceLines
// (base/build_settings.h).
#pragma once

#include "base/text.h"

namespace korvo {

// "0.39": the version alone, as korvo-drive's document and picture give it.
Text VersionNumber();

// "korvo-drive (Korvo) 0.39": the program's name, the package's, the version.
Text VersionLine(const char* program);

}  // namespace korvo
