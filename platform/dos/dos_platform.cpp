/*
 * Sets up the whole platform and, on a break, abandons its files and then stops the clock.
 */
#include "platform/dos/dos_platform.h"

#include "platform/dos/machine.h"

namespace korvo::dos {

DosPlatform::DosPlatform() {
  low_.PlaceInSegment(DataSegment());
  memory_.Start();
  console_.OnBreak(&DosPlatform::OnBreak, this);
}

void DosPlatform::OnBreak(void* self) {
  auto* pc = static_cast<DosPlatform*>(self);
  pc->files_.Abandon();
  pc->clock_.Stop();
}

}  // namespace korvo::dos
