#include "platform/random.h"

#include "platform/platform.h"

namespace korvo {

uint32_t SeedFromTime(const TimeOfDay& t) {
  return ((static_cast<uint32_t>(t.Hour) * 60 + t.Minute) * 60 + t.Second) * 100 + t.Hundredths;
}

void Generator::Reseed(Platform& pc) { state_ = SeedFromTime(pc.ReadTime()); }

uint16_t Generator::Random(uint16_t n) {
  // A 32-bit linear congruential step; the high half scaled to n avoids the weak low bits.
  state_ = state_ * 1664525u + 1013904223u;
  return static_cast<uint16_t>(((state_ >> 16) * n) >> 16);
}

}  // namespace korvo
