// DOS wildcard matching of file names.
#pragma once

#include <stdint.h>

namespace korvo {

// Whether name matches pattern, with * for any run and ? for any one character, without regard
// to ASCII case. A name without a dot also matches as if it ended in one, so "*.*" takes
// every name, as on DOS.
bool MatchesPattern(const char* pattern, uint16_t pattern_length, const char* name,
                    uint16_t name_length);

}  // namespace korvo
