#include "platform/dos/near_pool.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace korvo::dos {
namespace {

constexpr uint8_t kGuard = 0xA5;
constexpr uint16_t kHeader = 2;

// A pool inside a larger buffer, with guard bytes on both sides to catch writes outside it.
class Arena {
 public:
  explicit Arena(uint16_t size) : size_(size) {
    std::memset(bytes_, kGuard, sizeof(bytes_));
    pool_.Place(Start(), size);
  }
  uint8_t* Start() { return bytes_ + kMargin; }
  uint16_t Size() const { return size_; }
  NearPool& Pool() { return pool_; }
  bool GuardsIntact() const {
    for (uint32_t i = 0; i < kMargin; ++i)
      if (bytes_[i] != kGuard || bytes_[kMargin + size_ + i] != kGuard) return false;
    return true;
  }

 private:
  static constexpr uint32_t kMargin = 16;
  alignas(8) uint8_t bytes_[kMargin + 65535 + kMargin];
  uint16_t size_;
  NearPool pool_;
};

struct Block {
  uint8_t* p;
  uint16_t size;
  uint8_t fill;
};

uint16_t Even(uint16_t size) { return static_cast<uint16_t>((size + 1) & ~1u); }

Block Take(NearPool& pool, uint16_t size, uint8_t fill) {
  auto* p = static_cast<uint8_t*>(pool.Obtain(size));
  if (p != nullptr) std::memset(p, fill, size);
  return {p, size, fill};
}

// Every block still holds its own fill, lies inside the pool after room for its header, and
// keeps clear of the others' headers and bytes.
void ExpectSound(Arena& arena, std::vector<Block> blocks) {
  std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.p < b.p; });
  const uint8_t* end_of_last = arena.Start();
  for (const Block& b : blocks) {
    ASSERT_NE(b.p, nullptr);
    EXPECT_EQ((b.p - arena.Start()) % 2, 0);
    EXPECT_GE(b.p - kHeader, end_of_last) << "overlap at offset " << (b.p - arena.Start());
    EXPECT_LE(b.p + Even(b.size), arena.Start() + arena.Size());
    for (uint16_t i = 0; i < b.size; ++i) {
      if (b.p[i] != b.fill) {
        ADD_FAILURE() << "block at offset " << (b.p - arena.Start()) << " overwritten at " << i;
        break;
      }
    }
    end_of_last = b.p + Even(b.size);
  }
  EXPECT_TRUE(arena.GuardsIntact());
}

TEST(NearPoolTest, AFreshPoolOffersAllButOneHeader) {
  for (uint16_t size : {4, 6, 100, 1000, 65534}) {
    Arena arena(size);
    EXPECT_EQ(arena.Pool().LargestFree(), size - kHeader) << size;
    void* p = arena.Pool().Obtain(static_cast<uint16_t>(size - kHeader));
    EXPECT_EQ(p, arena.Start() + kHeader) << size;
    EXPECT_EQ(arena.Pool().LargestFree(), 0) << size;
    EXPECT_EQ(arena.Pool().Obtain(1), nullptr) << size;
  }
}

// The last odd byte and anything under a header plus two bytes is never handed out.
TEST(NearPoolTest, TinyAndOddSizedPools) {
  struct Case {
    uint16_t size;
    uint16_t largest;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 2}, {5, 2}, {7, 4}, {65535, 65532}};
  for (const Case& c : cases) {
    Arena arena(c.size);
    NearPool& pool = arena.Pool();
    EXPECT_EQ(pool.LargestFree(), c.largest) << c.size;
    EXPECT_EQ(pool.Obtain(static_cast<uint16_t>(c.largest + 1)), nullptr) << c.size;
    if (c.largest == 0) {
      EXPECT_EQ(pool.Obtain(1), nullptr) << c.size;
      pool.Release(arena.Start());
      pool.Release(arena.Start() + kHeader);
    } else {
      Block b = Take(pool, c.largest, 0x11);
      ASSERT_NE(b.p, nullptr) << c.size;
      ExpectSound(arena, {b});
      pool.Release(b.p);
      EXPECT_EQ(pool.LargestFree(), c.largest) << c.size;
    }
    EXPECT_TRUE(arena.GuardsIntact()) << c.size;
  }
}

TEST(NearPoolTest, AnUnplacedPoolGivesNothing) {
  NearPool pool;
  EXPECT_EQ(pool.Obtain(2), nullptr);
  EXPECT_EQ(pool.LargestFree(), 0);
  pool.Release(nullptr);
}

TEST(NearPoolTest, SizeZeroAndOversizeGiveNull) {
  Arena arena(65535);
  NearPool& pool = arena.Pool();
  // Sizes that would round past 16 bits must not wrap to a small request.
  for (uint16_t size : {0, 0xFFFD, 0xFFFE, 0xFFFF}) EXPECT_EQ(pool.Obtain(size), nullptr) << size;
  EXPECT_EQ(pool.LargestFree(), 0xFFFC);
  EXPECT_NE(pool.Obtain(0xFFFB), nullptr);

  Arena small(64);
  EXPECT_EQ(small.Pool().Obtain(63), nullptr);
  EXPECT_EQ(small.Pool().Obtain(1000), nullptr);
  EXPECT_NE(small.Pool().Obtain(62), nullptr);
}

TEST(NearPoolTest, OddSizesRoundUpToEven) {
  Arena arena(64);
  NearPool& pool = arena.Pool();
  Block a = Take(pool, 1, 0x01);
  Block b = Take(pool, 3, 0x02);
  Block c = Take(pool, 5, 0x03);
  EXPECT_EQ(a.p, arena.Start() + kHeader);
  EXPECT_EQ(b.p, a.p + 2 + kHeader);
  EXPECT_EQ(c.p, b.p + 4 + kHeader);
  ExpectSound(arena, {a, b, c});
  EXPECT_EQ(pool.LargestFree(), 64 - (3 * kHeader + 2 + 4 + 6) - kHeader);
}

TEST(NearPoolTest, FillsToTheEndWithoutOverlap) {
  Arena arena(1000);
  NearPool& pool = arena.Pool();
  std::vector<Block> blocks;
  for (uint16_t i = 0;; ++i) {
    Block b = Take(pool, static_cast<uint16_t>(1 + i % 13), static_cast<uint8_t>(i + 1));
    if (b.p == nullptr) break;
    blocks.push_back(b);
  }
  ExpectSound(arena, blocks);
  // Full means not even the smallest block fits.
  EXPECT_EQ(pool.LargestFree(), 0);
  EXPECT_EQ(pool.Obtain(1), nullptr);
  ExpectSound(arena, blocks);
}

TEST(NearPoolTest, FirstFitReusesTheFirstHoleThatFits) {
  Arena arena(200);
  NearPool& pool = arena.Pool();
  Block a = Take(pool, 10, 1);
  Block b = Take(pool, 20, 2);
  Block c = Take(pool, 10, 3);
  Block d = Take(pool, 30, 4);
  Block e = Take(pool, 10, 5);
  pool.Release(b.p);
  pool.Release(d.p);
  // Too big for the first hole: the second one.
  Block f = Take(pool, 24, 6);
  EXPECT_EQ(f.p, d.p);
  // Fits the first hole, and splits it so that the rest is usable.
  Block g = Take(pool, 8, 7);
  EXPECT_EQ(g.p, b.p);
  Block h = Take(pool, 10, 8);
  EXPECT_EQ(h.p, b.p + 8 + kHeader);
  ExpectSound(arena, {a, c, e, f, g, h});
}

// Whichever order the neighbours come back in, the whole pool is one block again.
TEST(NearPoolTest, ReleasedNeighboursMergeSoALargeBlockFitsAgain) {
  constexpr int kCount = 10;
  struct Case {
    const char* name;
    int order[kCount];
  } cases[] = {
      {"forwards", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"backwards", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
      {"odd then even", {1, 3, 5, 7, 9, 0, 2, 4, 6, 8}},
      {"even then odd", {0, 2, 4, 6, 8, 1, 3, 5, 7, 9}},
      {"from the middle out", {4, 5, 3, 6, 2, 7, 1, 8, 0, 9}},
      {"from the ends in", {0, 9, 1, 8, 2, 7, 3, 6, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Arena arena(kCount * (kHeader + 20));
    NearPool& pool = arena.Pool();
    Block blocks[kCount];
    for (int i = 0; i < kCount; ++i) {
      blocks[i] = Take(pool, 20, static_cast<uint8_t>(i + 1));
      ASSERT_NE(blocks[i].p, nullptr);
    }
    EXPECT_EQ(pool.Obtain(1), nullptr);
    for (int i = 0; i < kCount; ++i) pool.Release(blocks[c.order[i]].p);
    // Obtain first: it must merge on its own, not rely on LargestFree having done it.
    EXPECT_EQ(pool.Obtain(static_cast<uint16_t>(arena.Size() - kHeader)), arena.Start() + kHeader);
    EXPECT_EQ(pool.LargestFree(), 0);
    EXPECT_TRUE(arena.GuardsIntact());
  }
}

TEST(NearPoolTest, AHoleBetweenLiveBlocksMergesOnlyWithinItself) {
  Arena arena(6 * (kHeader + 10));
  NearPool& pool = arena.Pool();
  Block b[6];
  for (int i = 0; i < 6; ++i) b[i] = Take(pool, 10, static_cast<uint8_t>(0x30 + i));
  pool.Release(b[2].p);
  pool.Release(b[1].p);
  pool.Release(b[3].p);
  // Three 10-byte blocks and two of their headers.
  EXPECT_EQ(pool.LargestFree(), 3 * 10 + 2 * kHeader);
  Block big = Take(pool, 3 * 10 + 2 * kHeader, 0x40);
  EXPECT_EQ(big.p, b[1].p);
  ExpectSound(arena, {b[0], big, b[4], b[5]});
}

TEST(NearPoolTest, LargestFreeIsExactlyWhatObtainCanGive) {
  Arena arena(500);
  NearPool& pool = arena.Pool();
  std::vector<Block> blocks;
  for (int i = 0; i < 12; ++i) blocks.push_back(Take(pool, static_cast<uint16_t>(6 + 4 * i), 1));
  // Holes of several sizes, the largest neither first nor last.
  for (int i : {1, 4, 5, 6, 9}) pool.Release(blocks[i].p);
  for (int round = 0; round < 8; ++round) {
    uint16_t largest = pool.LargestFree();
    if (largest == 0) break;
    EXPECT_EQ(pool.Obtain(static_cast<uint16_t>(largest + 1)), nullptr) << largest;
    EXPECT_EQ(pool.Obtain(static_cast<uint16_t>(largest + 2)), nullptr) << largest;
    EXPECT_NE(pool.Obtain(largest), nullptr) << largest;
  }
  EXPECT_TRUE(arena.GuardsIntact());
}

// The pool is full, so that any block freed by mistake would show as free space.
TEST(NearPoolTest, ReleaseIgnoresWhatItDidNotGive) {
  Arena arena(100);
  NearPool& pool = arena.Pool();
  Block a = Take(pool, 10, 0x51);
  Block b = Take(pool, 10, 0x52);
  Block c = Take(pool, 100 - 3 * kHeader - 20, 0x53);
  ASSERT_NE(c.p, nullptr);
  ASSERT_EQ(pool.LargestFree(), 0);
  uint8_t elsewhere[16] = {};
  for (void* p : {static_cast<void*>(nullptr), static_cast<void*>(elsewhere),
                  static_cast<void*>(arena.Start() - 2), static_cast<void*>(arena.Start()),
                  static_cast<void*>(a.p + 1), static_cast<void*>(a.p + 2),
                  static_cast<void*>(b.p - 1), static_cast<void*>(b.p - kHeader),
                  static_cast<void*>(b.p + 4), static_cast<void*>(c.p + 2),
                  static_cast<void*>(arena.Start() + arena.Size()),
                  static_cast<void*>(arena.Start() + arena.Size() + 2)}) {
    pool.Release(p);
  }
  EXPECT_EQ(pool.LargestFree(), 0);
  ExpectSound(arena, {a, b, c});
}

TEST(NearPoolTest, ReleasingTwiceChangesNothingMore) {
  Arena arena(100);
  NearPool& pool = arena.Pool();
  Block a = Take(pool, 10, 0x61);
  Block b = Take(pool, 10, 0x62);
  Block c = Take(pool, 100 - 3 * kHeader - 20, 0x63);
  ASSERT_NE(c.p, nullptr);
  pool.Release(b.p);
  pool.Release(b.p);
  EXPECT_EQ(pool.LargestFree(), 10);
  // Once b is merged into a's hole, a stale pointer to it must not split that hole.
  pool.Release(a.p);
  pool.Release(b.p);
  EXPECT_EQ(pool.LargestFree(), 10 + kHeader + 10);
  EXPECT_EQ(pool.Obtain(10 + kHeader + 10), a.p);
  EXPECT_EQ(pool.LargestFree(), 0);
  ExpectSound(arena, {c});
}

TEST(NearPoolTest, PlacingAgainStartsAfresh) {
  Arena arena(100);
  NearPool& pool = arena.Pool();
  Take(pool, 40, 1);
  Take(pool, 40, 2);
  pool.Place(arena.Start(), 100);
  EXPECT_EQ(pool.LargestFree(), 98);
}

// What the pool must make of any sequence: live blocks stay whole and apart, and the largest
// free block is the largest gap between live blocks less a header, or less one more where the
// block before the gap had two bytes too few left to split off.
TEST(NearPoolTest, RandomObtainsAndReleasesKeepThePoolSound) {
  for (uint16_t size : {64, 301, 2048, 65535}) {
    SCOPED_TRACE(size);
    Arena arena(size);
    NearPool& pool = arena.Pool();
    std::vector<Block> live;
    uint32_t state = 12345u + size;
    auto next = [&state] {
      state = state * 1103515245u + 12345u;
      return state >> 8;
    };
    uint16_t max_request = size < 1024 ? static_cast<uint16_t>(size / 3) : 700;
    for (int step = 0; step < 6000; ++step) {
      if (!live.empty() && next() % 100 < 45) {
        size_t i = next() % live.size();
        pool.Release(live[i].p);
        live.erase(live.begin() + static_cast<ptrdiff_t>(i));
      } else {
        uint16_t want = static_cast<uint16_t>(1 + next() % max_request);
        // Asked half the time only, since LargestFree merges too and could hide a fault.
        bool ask_first = step % 2 == 0;
        uint16_t largest_before = ask_first ? pool.LargestFree() : 0;
        Block b = Take(pool, want, static_cast<uint8_t>(step));
        if (b.p == nullptr) {
          EXPECT_LT(pool.LargestFree(), Even(want));
        } else {
          if (ask_first) {
            EXPECT_GE(largest_before, Even(want));
          }
          live.push_back(b);
        }
      }
      if (step % 50 == 0 || HasFailure()) {
        ExpectSound(arena, live);
        std::vector<Block> sorted = live;
        std::sort(sorted.begin(), sorted.end(),
                  [](const Block& a, const Block& b) { return a.p < b.p; });
        int widest = 0;
        const uint8_t* from = arena.Start();
        for (const Block& b : sorted) {
          widest = std::max(widest, static_cast<int>(b.p - kHeader - from));
          from = b.p + Even(b.size);
        }
        widest = std::max(widest, static_cast<int>(arena.Start() + (size & ~1) - from));
        int largest = pool.LargestFree();
        EXPECT_LE(largest, std::max(0, widest - kHeader));
        EXPECT_GE(largest, widest - 2 * kHeader);
      }
      if (HasFailure()) return;
    }
    for (const Block& b : live) pool.Release(b.p);
    EXPECT_EQ(pool.LargestFree(), (size & ~1) - kHeader);
  }
}

}  // namespace
}  // namespace korvo::dos
