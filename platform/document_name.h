// Where a document goes when its name is taken: the same name with a number before its
// extension, so that a run never writes over a file it did not make.
#pragma once

#include <stdint.h>

#include "base/text.h"

namespace korvo {

// path with "-n" before the extension of its last part: "out/r.json" and 2 give
// "out/r-2.json", "report" gives "report-2". base_most, when not 0, cuts the name before the
// extension so that it and "-n" keep within that many characters (8 for DOS's names); a
// part ends at '/', '\\' or ':'.
Text NumberedName(const char* path, uint16_t n, uint8_t base_most);

}  // namespace korvo
