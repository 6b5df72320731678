// Where a program's report or document goes: a file, the screen, or a test's buffer.
#pragma once

#include <stdint.h>

namespace korvo {

class Sink {
 public:
  virtual void Put(const char* bytes, uint32_t count) = 0;

 protected:
  ~Sink() = default;
};

// Bytes up to the terminating zero.
inline void PutString(Sink& out, const char* s) {
  uint32_t n = 0;
  while (s[n] != '\0') ++n;
  out.Put(s, n);
}

}  // namespace korvo
