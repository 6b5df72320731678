#include "drive/record/disc_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvo::drive {
namespace {

// The map as "first+count:state" words, states by their first letter (u, f, x unreadable).
std::string Ranges(const DiscMap& map) {
  std::string out;
  SectorRange r;
  for (uint16_t i = 0; map.Range(i, r); ++i) {
    const char* state = r.State == SectorState::kUntried ? "u" : r.State == SectorState::kFailed ? "f" : "x";
    out += (out.empty() ? "" : " ") + std::to_string(r.First) + "+" + std::to_string(r.Count) + state;
  }
  return out;
}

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
  for (uint32_t i = 0; i < DiscMap::kMostRanges / 2; ++i) {
    ASSERT_TRUE(map.Set(i * 64, 32, SectorState::kFailed));
    ASSERT_TRUE(map.Set(i * 64 + 32, 32, i % 10 == 9 ? SectorState::kUnreadable : SectorState::kUntried));
  }
  ASSERT_EQ(map.Ranges(), DiscMap::kMostRanges);
  std::string before = Ranges(map);
  EXPECT_FALSE(map.Set(1000000, 1, SectorState::kFailed));
  EXPECT_EQ(Ranges(map), before);
  uint32_t unreadable = map.Total(SectorState::kUnreadable);
  map.Coarsen();
  EXPECT_TRUE(map.Room(20));
  EXPECT_EQ(map.Total(SectorState::kUnreadable), unreadable);
  EXPECT_EQ(map.Total(SectorState::kUntried), 0u);
  EXPECT_EQ(map.StateOf(40), SectorState::kFailed) << "untried, now in a failed region";
}

}  // namespace
}  // namespace korvo::drive
