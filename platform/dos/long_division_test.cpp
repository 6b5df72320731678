/*
 * Checks DivideUnsigned and DivideSigned against the host's own / and %, first on tables of edge
 * cases, then on a repeatable pseudo-random sequence. Two helpers each take one operand pair and
 * compare quotient and remainder. They divide natively, so their callers must keep out zero
 * divisors and INT64_MIN by -1; those cases have tests of their own with literal expectations.
 */
#include "platform/dos/long_division.h"

#include <gtest/gtest.h>

#include <stdint.h>

namespace korvo::dos {
namespace {

// The first value that needs more than 32 bits: one operand this large sends DivideUnsigned into
// its bit loop.
constexpr uint64_t k32 = uint64_t{1} << 32;

// A fixed sequence, so that a failure repeats.
class Lcg {
 public:
  uint64_t Next() {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return state_;
  }
  // A value of 1 to 64 significant bits, so that short and long operands both come up.
  uint64_t NextOfVariedWidth() {
    uint64_t bits = Next() % 64 + 1;
    uint64_t v = Next() ^ (Next() >> 17);
    // A shift by 64 would be undefined, so the full width skips the mask; 3 bits give the mask 7.
    return bits == 64 ? v : v & ((uint64_t{1} << bits) - 1);
  }

 private:
  uint64_t state_ = 0x2545F4914F6CDD1Du;
};

void ExpectUnsignedLikeHost(uint64_t n, uint64_t d) {
  // Preset to an arbitrary value, so that a remainder left unwritten fails the comparison.
  uint64_t remainder = 0xDEADBEEF;
  uint64_t quotient = DivideUnsigned(n, d, remainder);
  EXPECT_EQ(quotient, n / d) << n << " / " << d;
  EXPECT_EQ(remainder, n % d) << n << " % " << d;
}

void ExpectSignedLikeHost(int64_t n, int64_t d) {
  int64_t remainder = 0x5EED;
  int64_t quotient = DivideSigned(n, d, remainder);
  EXPECT_EQ(quotient, n / d) << n << " / " << d;
  EXPECT_EQ(remainder, n % d) << n << " % " << d;
}

TEST(LongDivisionTest, UnsignedEdgesMatchTheHost) {
  struct Case {
    uint64_t n, d;
  } cases[] = {
      {0, 1}, {0, UINT64_MAX}, {1, 1}, {1, 2}, {7, 1}, {UINT64_MAX, 1},
      {5, 7}, {k32 - 1, k32}, {k32, k32 + 1}, {3, UINT64_MAX},  // divisor above dividend
      {9, 9}, {k32, k32}, {UINT64_MAX, UINT64_MAX},
      // Either side of the 32-bit shortcut.
      {k32 - 1, 1}, {k32 - 1, 3}, {k32 - 1, k32 - 1}, {k32 - 2, k32 - 1},
      {k32, 1}, {k32, 3}, {k32, k32 - 1}, {k32 + 1, 2}, {k32 + 1, k32 - 1},
      {k32 - 1, k32 + 1}, {5, k32}, {UINT64_MAX, k32 - 1}, {UINT64_MAX, k32},
      {UINT64_MAX, k32 + 1}, {UINT64_MAX, 2}, {UINT64_MAX, 10}, {UINT64_MAX - 1, UINT64_MAX},
      {uint64_t{1} << 63, 3}, {(uint64_t{1} << 63) + 1, uint64_t{1} << 63},
      {UINT64_MAX, (uint64_t{1} << 63) + 1},
      // A DVD-sized byte count by a sector and by a block of sectors.
      {4700372992u, 2048}, {4700372993u, 2048}, {4700372992u, 2048u * 16 + 1},
  };
  for (const Case& c : cases) ExpectUnsignedLikeHost(c.n, c.d);
}

// For n below k32 the check for 0 must come before the 32-bit path, which would otherwise divide
// by 0.
TEST(LongDivisionTest, UnsignedByZeroGivesAllOnesAndKeepsTheDividend) {
  for (uint64_t n : {uint64_t{0}, uint64_t{1}, k32 - 1, k32, UINT64_MAX}) {
    uint64_t remainder = 0;
    EXPECT_EQ(DivideUnsigned(n, 0, remainder), UINT64_MAX) << n;
    EXPECT_EQ(remainder, n);
  }
}

// The division runs on magnitudes and the signs follow: -7 by 2 gives 3 rest 1, then -3 and -1.
TEST(LongDivisionTest, SignedTruncatesTowardsZeroInEverySignCombination) {
  struct Case {
    int64_t n, d;
  } cases[] = {
      {7, 2}, {-7, 2}, {7, -2}, {-7, -2},
      {6, 3}, {-6, 3}, {6, -3}, {-6, -3},
      {1, 2}, {-1, 2}, {1, -2}, {-1, -2},
      {0, 5}, {0, -5}, {5, 5}, {-5, 5}, {5, -5}, {-5, -5},
      {INT64_MAX, 1}, {INT64_MAX, -1}, {INT64_MAX, INT64_MAX}, {INT64_MAX, INT64_MIN},
      {INT64_MIN, 1}, {INT64_MIN, 2}, {INT64_MIN, -2}, {INT64_MIN, INT64_MIN},
      {INT64_MIN, INT64_MAX}, {INT64_MIN + 1, -1}, {-1, INT64_MIN}, {1, INT64_MIN},
      {INT64_MIN, 3}, {INT64_MIN, -3}, {INT64_MAX, 3}, {INT64_MAX, -3},
      // Magnitudes either side of the 32-bit shortcut.
      {int64_t{k32} - 1, 3}, {-(int64_t{k32} - 1), 3}, {int64_t{k32}, -3}, {-int64_t{k32}, -3},
      {-int64_t{k32} - 1, int64_t{k32}}, {int64_t{k32} + 1, -int64_t{k32}},
      {-(int64_t{k32} - 1), -int64_t{k32}},
  };
  for (const Case& c : cases) ExpectSignedLikeHost(c.n, c.d);
}

// The host traps on this one; here the quotient wraps as in two's complement.
TEST(LongDivisionTest, SignedMostNegativeByMinusOneWraps) {
  // The magnitude 2^63 divided by 1 stays 2^63; both signs are negative, so nothing is negated and
  // the cast yields INT64_MIN.
  int64_t remainder = 1;
  EXPECT_EQ(DivideSigned(INT64_MIN, -1, remainder), INT64_MIN);
  EXPECT_EQ(remainder, 0);
}

TEST(LongDivisionTest, SignedByZeroKeepsTheDividend) {
  for (int64_t n : {int64_t{0}, int64_t{1}, int64_t{-1}, INT64_MAX, INT64_MIN}) {
    int64_t remainder = 0;
    // The quotient goes unchecked: all ones reads as -1, but is negated to 1 for a negative n.
    DivideSigned(n, 0, remainder);
    EXPECT_EQ(remainder, n);
  }
}

TEST(LongDivisionTest, PseudoRandomPairsMatchTheHost) {
  Lcg lcg;
  for (int i = 0; i < 4000; ++i) {
    uint64_t n = lcg.NextOfVariedWidth();
    uint64_t d = lcg.NextOfVariedWidth();
    // Masking can leave 0, which the host cannot divide by.
    if (d == 0) d = 1;
    ExpectUnsignedLikeHost(n, d);
    // The same bits as signed values of both signs.
    int64_t sn = static_cast<int64_t>(n);
    int64_t sd = static_cast<int64_t>(d);
    // Negated while unsigned, since negating INT64_MIN as a signed value would overflow.
    if (lcg.Next() & 1) sn = static_cast<int64_t>(0 - n);
    if (lcg.Next() & 1) sd = static_cast<int64_t>(0 - d);
    if (sn == INT64_MIN && sd == -1) continue;
    ExpectSignedLikeHost(sn, sd);
    // Stops at the first bad pair instead of reporting thousands.
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace korvo::dos
