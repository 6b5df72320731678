/*
 * Matches a name against a DOS pattern in up to two passes of Glob: the name as it is, then, when
 * it holds no dot, with one added.
 */
#include "platform/wildcard.h"

namespace korvo {

namespace {

uint8_t Fold(char c) {
  uint8_t u = static_cast<uint8_t>(c);
  return u >= 'a' && u <= 'z' ? static_cast<uint8_t>(u - 32) : u;
}

// Iterative glob with one saved star: linear in practice and never recursive, so a hostile
// name cannot blow the stack.
bool Glob(const char* p, uint16_t pn, const char* s, uint16_t sn, bool dot_at_end) {
  uint32_t total = sn + (dot_at_end ? 1u : 0u);
  auto at = [&](uint32_t i) -> uint8_t { return i < sn ? Fold(s[i]) : static_cast<uint8_t>('.'); };
  uint32_t pi = 0, si = 0, star = 0xFFFFFFFFu, mark = 0;
  while (si < total) {
    if (pi < pn && (p[pi] == '?' || (p[pi] != '*' && Fold(p[pi]) == at(si)))) {
      ++pi;
      ++si;
    } else if (pi < pn && p[pi] == '*') {
      star = pi++;
      mark = si;
    } else if (star != 0xFFFFFFFFu) {
      // Let the last star take one more character and retry: for *.TXT and A.B.TXT the dot at
      // index 1 leads to a mismatch on B, and the retries from 2 on reach the dot at 3.
      pi = star + 1;
      si = ++mark;
    } else {
      return false;
    }
  }
  while (pi < pn && p[pi] == '*') ++pi;
  return pi == pn;
}

}  // namespace

bool MatchesPattern(const char* pattern, uint16_t pattern_length, const char* name,
                    uint16_t name_length) {
  // The plain pass is needed for a pattern such as README, which would leave the added dot
  // unmatched.
  if (Glob(pattern, pattern_length, name, name_length, false)) return true;
  for (uint16_t i = 0; i < name_length; ++i)
    if (name[i] == '.') return false;
  return Glob(pattern, pattern_length, name, name_length, true);
}

}  // namespace korvo
