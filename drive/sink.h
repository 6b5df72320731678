// Where the drive test's report and JSON document go: a file, the screen, or a test's buffer.
#pragma once

#include <stdint.h>

namespace korvo::drive {

class Sink {
 public:
  virtual void Put(const char* bytes, uint32_t count) = 0;

 protected:
  ~Sink() = default;
};

// Bytes up to the terminating zero.
void PutString(Sink& out, const char* s);

}  // namespace korvo::drive
