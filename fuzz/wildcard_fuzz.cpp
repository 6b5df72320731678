// Fuzzing: the DOS wildcard matcher against a plain table-driven matcher.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/wildcard.h"
#include "fuzz/fuzz_checks.h"

namespace {

// Longer names and patterns than any DOS call hands over, yet small enough for the table.
constexpr size_t kMaxLength = 600;

using korvo::fuzzing::Require;

uint8_t Fold(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

// row[j]: whether the pattern from i on matches the name from j on; i runs backwards.
bool Table(const std::string& p, const std::string& s) {
  std::vector<char> next(s.size() + 1, 0), row(s.size() + 1, 0);
  next[s.size()] = 1;
  for (size_t i = p.size(); i-- > 0;) {
    uint8_t pc = static_cast<uint8_t>(p[i]);
    row[s.size()] = pc == '*' && next[s.size()];
    for (size_t j = s.size(); j-- > 0;) {
      if (pc == '*') row[j] = next[j] || row[j + 1];
      else row[j] = (pc == '?' || Fold(pc) == Fold(static_cast<uint8_t>(s[j]))) && next[j + 1];
    }
    next.swap(row);
  }
  return next[0] != 0;
}

bool Reference(const std::string& p, const std::string& s) {
  if (Table(p, s)) return true;
  return s.find('.') == std::string::npos && Table(p, s + ".");
}

}  // namespace

// The input is the pattern, a zero byte, then the name; without a zero byte, both are the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string all(reinterpret_cast<const char*>(data), size);
  size_t zero = all.find('\0');
  std::string pattern = all.substr(0, zero);
  std::string name = zero == std::string::npos ? all : all.substr(zero + 1);
  if (pattern.size() > kMaxLength || name.size() > kMaxLength) return 0;
  bool got = korvo::MatchesPattern(pattern.data(), static_cast<uint16_t>(pattern.size()), name.data(),
                                   static_cast<uint16_t>(name.size()));
  Require(got == Reference(pattern, name), "matcher disagrees with the table");
  Require(korvo::MatchesPattern("*", 1, name.data(), static_cast<uint16_t>(name.size())), "* refused a name");
  return 0;
}
