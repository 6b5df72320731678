// How many times each benchmark times its iteration on a unit, and how often it shows its
// progress: written here once. The benchmarks take them, and so do the tools that set a plain
// loop against them (testing/linux/overhead_bench.cpp, testing/dos/) and scripts/overhead.sh,
// which reads the "constexpr uint32_t k...Iterations = N;" lines as they stand.
#pragma once

#include <stdint.h>

namespace korvo {

constexpr uint32_t kRawReadIterations = 196000;
constexpr uint32_t kRandomReadIterations = 133000;
constexpr uint32_t kRandomAccessIterations = 999000;
constexpr uint32_t kTransferIterations = 6000;

// A progress line every so many iterations; the transfer's also renews its scratch file.
constexpr uint32_t kProgressEvery = 10000;
constexpr uint32_t kTransferProgressEvery = 200;

}  // namespace korvo
