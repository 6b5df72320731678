/*
 * Turns a clock reading into generator state, so equal readings start equal sequences.
 */
#include "platform/random.h"

#include "platform/platform.h"

namespace korvo {

uint32_t SeedFromTime(const TimeOfDay& t) {
  // 01:02:03.04 gives 372304.
  return ((static_cast<uint32_t>(t.Hour) * 60 + t.Minute) * 60 + t.Second) * 100 + t.Hundredths;
}

void Generator::Reseed(Console& clock) { state_ = SeedFromTime(clock.ReadTime()); }

}  // namespace korvo
