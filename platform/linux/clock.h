// Linux: the time of day from the local clock, and a monotonic clock for timing samples.
#pragma once

#include "base/types.h"

namespace korvo::linux_pc {

TimeOfDay LocalTime();
Date LocalDate();
Stamp Monotonic();

}  // namespace korvo::linux_pc
