#include "base/version_line.h"

#include "base/build_settings.h"

namespace korvo {

Text VersionLine(const char* program) {
  Text t(program);
  t.Append(" (Korvo) ").AppendNumber(kVersionMajor).AppendChar('.');
  return t.AppendTwoDigits(static_cast<uint16_t>(kVersionMinor));
}

}  // namespace korvo
