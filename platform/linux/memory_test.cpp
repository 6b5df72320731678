#include "platform/linux/memory.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <vector>

namespace korvo::linux_pc {
namespace {

// The budget counts what a block takes from the heap without asking the allocator: the cost
// from the size alone must be what glibc's malloc really gives, or a long walk would drift.
TEST(LinuxMemoryTest, CostOfABlockIsWhatTheHeapGives) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's allocator gives blocks of its own layout, not glibc's";
#endif
  for (uint32_t size = 1; size <= 65535; size += size < 300 ? 1 : 97) {
    void* block = malloc(size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(LinuxMemory::Cost(static_cast<uint16_t>(size)), malloc_usable_size(block) + sizeof(size_t))
        << size;
    free(block);
  }
}

TEST(LinuxMemoryTest, BudgetRefusesPastItsEndAndComesBackWhole) {
  LinuxMemory memory(1000);
  std::vector<void*> blocks;
  while (void* block = memory.Obtain(100)) blocks.push_back(block);
  EXPECT_EQ(blocks.size(), 1000u / LinuxMemory::Cost(100));
  EXPECT_EQ(memory.Obtain(0), nullptr);
  EXPECT_EQ(memory.LargestFreeBlock(), 1000u - blocks.size() * LinuxMemory::Cost(100));
  for (void* block : blocks) memory.Release(block, 100);
  EXPECT_EQ(memory.LargestFreeBlock(), 1000u);
  memory.Release(nullptr, 100);  // a block never obtained
  EXPECT_EQ(memory.LargestFreeBlock(), 1000u);
}

}  // namespace
}  // namespace korvo::linux_pc
