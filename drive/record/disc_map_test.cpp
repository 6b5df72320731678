#include "drive/record/disc_map.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "testing/shared/map_words.h"

namespace korvo::drive {
namespace {

using testkit::Ranges;

struct Step {
  uint32_t First;
  uint32_t Count;
  SectorState State;
};

// Each case: what is set, in order, and the map after it. A sector stands at the highest state
// it was given (unreadable over failed over untried) until it is read; touching ranges of one
// state join.
TEST(DiscMapTest, SetsSplitJoinAndKeepWhatStandsHigher) {
  using S = SectorState;
  struct Case {
    const char* what;
    std::vector<Step> steps;
    const char* map;
  } cases[] = {
      {"one range", {{100, 50, S::kUntried}}, "100+50u"},
      {"touching ranges of one state join", {{100, 50, S::kUntried}, {150, 10, S::kUntried}}, "100+60u"},
      {"a failed request within what is untried", {{0, 128, S::kUntried}, {32, 32, S::kFailed}}, "0+32u 32+32f 64+64u"},
      {"a read clears, and splits", {{0, 100, S::kFailed}, {40, 20, S::kRead}}, "0+40f 60+40f"},
      {"unreadable stands over failed", {{10, 1, S::kUnreadable}, {0, 32, S::kFailed}}, "0+10f 10+1x 11+21f"},
      {"untried does not undo failed", {{0, 32, S::kFailed}, {0, 64, S::kUntried}}, "0+32f 32+32u"},
      {"a read clears even unreadable", {{10, 1, S::kUnreadable}, {0, 32, S::kRead}}, ""},
      {"across several ranges", {{0, 10, S::kUntried}, {20, 10, S::kFailed}, {5, 20, S::kFailed}},
       "0+5u 5+25f"},
      {"nothing to set", {{7, 0, S::kFailed}}, ""},
      {"trimmed stands over failed, under unreadable",
       {{0, 100, S::kFailed}, {40, 1, S::kUnreadable}, {30, 20, S::kTrimmed}, {0, 100, S::kFailed}},
       "0+30f 30+10t 40+1x 41+9t 50+50f"},
      {"gaps filled on both sides of ranges that stand higher",
       {{10, 5, S::kUnreadable}, {20, 5, S::kUnreadable}, {0, 40, S::kUntried}},
       "0+10u 10+5x 15+5u 20+5x 25+15u"},
      {"up to the last sector there is", {{0xFFFFFFF0u, 0x20, S::kUntried}}, "4294967280+15u"},
  };
  for (const Case& c : cases) {
    DiscMap map;
    for (const Step& s : c.steps) EXPECT_TRUE(map.Set(s.First, s.Count, s.State)) << c.what;
    EXPECT_EQ(Ranges(map), c.map) << c.what;
  }
}

TEST(DiscMapTest, CountsAndFindsWithinASpan) {
  DiscMap map;
  map.Set(0, 100, SectorState::kUntried);
  map.Set(50, 10, SectorState::kFailed);
  map.Set(200, 5, SectorState::kUnreadable);
  EXPECT_EQ(map.CountIn(SectorState::kUntried, 40, 70), 20u);
  EXPECT_EQ(map.Total(SectorState::kUnreadable), 5u);
  EXPECT_EQ(map.StateOf(55), SectorState::kFailed);
  EXPECT_EQ(map.StateOf(150), SectorState::kRead);
  SectorRange r;
  ASSERT_TRUE(map.LastIn(SectorState::kUntried, 0, 80, r));
  EXPECT_EQ(r.First, 60u);
  EXPECT_EQ(r.Count, 20u) << "the part within the span";
  ASSERT_TRUE(map.FirstIn(SectorState::kUntried, 55, 300, r));
  EXPECT_EQ(r.First, 60u);
  EXPECT_FALSE(map.FirstIn(SectorState::kFailed, 60, 300, r));
}

// A map with no room refuses and stays as it was; closing up what touches makes room again,
// leaving what is unreadable alone.
TEST(DiscMapTest, AFullMapRefusesAndCoarsensWhatIsStillToRead) {
  DiscMap map;
  for (uint32_t i = 0; i < DiscMap::kOwnRanges / 2; ++i) {
    ASSERT_TRUE(map.Set(i * 64, 32, SectorState::kFailed));
    ASSERT_TRUE(map.Set(i * 64 + 32, 32, i % 10 == 9 ? SectorState::kUnreadable : SectorState::kUntried));
  }
  ASSERT_EQ(map.Ranges(), DiscMap::kOwnRanges);
  std::string before = Ranges(map);
  EXPECT_FALSE(map.Set(1000000, 1, SectorState::kFailed));
  EXPECT_EQ(Ranges(map), before);
  uint32_t unreadable = map.Total(SectorState::kUnreadable);
  map.Coarsen();
  EXPECT_TRUE(map.Room(20));
  EXPECT_EQ(map.Total(SectorState::kUnreadable), unreadable);
  EXPECT_EQ(map.Total(SectorState::kUntried), 0u);
  EXPECT_EQ(map.StateOf(40), SectorState::kFailed) << "untried, now in a failed region";

  // What a sweep still has ahead of it stays as it is.
  DiscMap ahead;
  ahead.Set(0, 10, SectorState::kFailed);
  ahead.Set(10, 10, SectorState::kUntried);
  ahead.Set(20, 100, SectorState::kUntried);
  ahead.Set(20, 1, SectorState::kFailed);
  ahead.Coarsen(21);
  EXPECT_EQ(Ranges(ahead), "0+21f 21+99u");
}

// Memory lent from outside, in blocks it may refuse; the most ranges it allows.
class TestRoom final : public RangeRoom {
 public:
  explicit TestRoom(uint32_t most) : most_(most) {}
  void* Lend(uint32_t bytes) override {
    blocks_.emplace_back((bytes + 7) / 8);
    return blocks_.back().data();
  }
  uint32_t MostRanges() override { return most_; }

 private:
  uint32_t most_;
  std::vector<std::vector<uint64_t>> blocks_;
};

// Random sets against a plain array of states, in the map's own table and in a lent one that
// grows past 100,000 ranges: the same states, counts and searches, and ranges always apart,
// joined where they touch with one state, and never in the map as read.
TEST(DiscMapTest, AgreesWithAPlainArrayAtAnyScale) {
  struct Case {
    const char* what;
    uint32_t sectors;
    uint32_t most;  // the lender's, 0 for none
    int steps;
    uint32_t longest;
  } cases[] = {
      {"its own table", 3000, 0, 4000, 40},
      {"lent, past 100,000 ranges", 300000, 1 << 20, 250000, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestRoom room(c.most);
    DiscMap map;
    if (c.most != 0) map.GrowInto(&room);
    std::vector<SectorState> plain(c.sectors, SectorState::kRead);
    std::mt19937 random(7);
    uint32_t most_ranges = 0;
    for (int step = 0; step < c.steps; ++step) {
      uint32_t first = random() % c.sectors;
      uint32_t count = 1 + random() % c.longest;
      if (first + count > c.sectors) count = c.sectors - first;
      // Mostly untried and unreadable, so that the ranges pile up; every state in turn.
      auto state = static_cast<SectorState>(step % 7 < 5 ? step % 7 : (step % 7 == 5 ? 1 : 4));
      if (!map.Set(first, count, state)) {
        ASSERT_EQ(c.most, 0u) << "a lent table grows";
        continue;
      }
      for (uint32_t s = first; s < first + count; ++s) {
        plain[s] = state == SectorState::kRead || static_cast<uint8_t>(state) > static_cast<uint8_t>(plain[s])
                       ? state
                       : plain[s];
      }
      if (map.Ranges() > most_ranges) most_ranges = map.Ranges();
    }
    if (c.most != 0) {
      EXPECT_GE(most_ranges, 100000u);
    }
    uint32_t totals[kSectorStates] = {};
    for (uint32_t s = 0; s < c.sectors; ++s) {
      ++totals[static_cast<uint8_t>(plain[s])];
      if (s % 97 == 0) {
        ASSERT_EQ(map.StateOf(s), plain[s]) << s;
      }
    }
    SectorRange r;
    SectorRange before;
    for (uint32_t i = 0; map.Range(i, r); ++i) {
      ASSERT_NE(r.State, SectorState::kRead);
      ASSERT_GT(r.Count, 0u);
      for (uint32_t s = r.First; s <= r.Last(); ++s) {
        ASSERT_EQ(plain[s], r.State) << s;
      }
      if (i > 0) {
        ASSERT_GT(r.First, before.Last()) << "apart";
        ASSERT_FALSE(r.First == before.Last() + 1 && r.State == before.State) << "touching, one state, not joined";
      }
      before = r;
    }
    for (uint8_t k = 1; k < kSectorStates; ++k) {
      auto state = static_cast<SectorState>(k);
      EXPECT_EQ(map.Total(state), totals[k]);
      uint32_t from = c.sectors / 3;
      uint32_t to = c.sectors / 2;
      uint32_t in = 0;
      for (uint32_t s = from; s < to; ++s) in += plain[s] == state;
      EXPECT_EQ(map.CountIn(state, from, to), in);
      uint32_t first = from;
      while (first < to && plain[first] != state) ++first;
      if (first == to) {
        EXPECT_FALSE(map.FirstIn(state, from, to, r));
      } else {
        ASSERT_TRUE(map.FirstIn(state, from, to, r));
        EXPECT_EQ(r.First, first);
      }
      uint32_t last = to;
      while (last > from && plain[last - 1] != state) --last;
      if (last == from) {
        EXPECT_FALSE(map.LastIn(state, from, to, r));
      } else {
        ASSERT_TRUE(map.LastIn(state, from, to, r));
        EXPECT_EQ(r.Last(), last - 1);
      }
    }
    // A copy is the same map.
    DiscMap copy = map;
    EXPECT_EQ(Ranges(copy), Ranges(map));
  }
}

// A map given a new value keeps nothing of what it was lent: the lender may be gone.
TEST(DiscMapTest, AMapAssignedAfreshKeepsToItsOwnTable) {
  DiscMap map;
  {
    TestRoom room(1 << 20);
    map.GrowInto(&room);
    for (uint32_t i = 0; i < 1000; ++i) ASSERT_TRUE(map.Set(i * 2, 1, SectorState::kUnreadable));
    map = DiscMap();
  }
  for (uint32_t i = 0; i < DiscMap::kOwnRanges; ++i) ASSERT_TRUE(map.Set(i * 2, 1, SectorState::kUnreadable));
  EXPECT_FALSE(map.Set(10000, 1, SectorState::kUnreadable)) << "no more room than its own";
  EXPECT_EQ(map.Total(SectorState::kUnreadable), DiscMap::kOwnRanges);
}

}  // namespace
}  // namespace korvo::drive
