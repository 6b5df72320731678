// Raw read and random read: the first byte, or a drawn run of bytes from the start, over and over.
#pragma once

#include "state/run_state.h"

namespace korvo {

void RawReadBenchmark(RunState& run);
void RandomReadBenchmark(RunState& run);

}  // namespace korvo
