/*
 * Splits long spans into whole seconds and a shorter rest.
 */
#include "platform/dos/timer_counts.h"

namespace korvo::dos {

void CountStamp::AddLong(uint32_t counts) {
  seconds_ += counts / kCountsPerSecond;
  AddShort(counts % kCountsPerSecond);
}

}  // namespace korvo::dos
