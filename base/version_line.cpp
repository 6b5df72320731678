/*
 * Joins the build's version numbers into texts, the longer built on the shorter.
 */
#include "base/version_line.h"

#include "base/build_settings.h"

namespace korvo {

// Minor 5 after major 1 gives "1.05".
Text VersionNumber() {
  return Text().AppendNumber(kVersionMajor).AppendChar('.').AppendTwoDigits(static_cast<uint16_t>(kVersionMinor));
}

Text VersionLine(const char* program) { return Text(program).Append(" (Korvo) ").Append(VersionNumber()); }

}  // namespace korvo
