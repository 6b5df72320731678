// What the fuzz targets share: a broken promise aborts, so that libFuzzer keeps the input as a
// crash; and a sink that keeps what is written, to read it back.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "base/sink.h"

namespace korvo::fuzzing {

inline void Require(bool ok, const char* what) {
  if (ok) return;
  fprintf(stderr, "broken: %s\n", what);
  abort();
}

class StringSink final : public Sink {
 public:
  void Put(const char* bytes, uint32_t count) override { text.append(bytes, count); }
  std::string text;
};

}  // namespace korvo::fuzzing
