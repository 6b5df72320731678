#include "drive/record/curve.h"

#include <gtest/gtest.h>

#include <string>

namespace korvo::drive {
namespace {

TEST(InferRotationTest, TellsTheCurvesApart) {
  struct Case {
    const char* what;
    uint32_t speeds[16];
    uint8_t count;
    Rotation rotation;
  } cases[] = {
      {"flat", {7000, 7100, 6900, 7050, 7000, 7000, 6950, 7020, 7000, 7000, 7000, 7000, 7000, 7000, 7000, 7000}, 16, Rotation::kClv},
      {"noise within 15 %", {9000, 8000, 9500, 8700, 9100, 8800, 9300, 8600, 9000, 8900, 9200, 8800, 9100, 9000, 9400, 8800}, 16, Rotation::kClv},
      // A 48x CD in CAV: speed grows with the radius, so with the square root of the position.
      {"CAV", {3072, 3500, 3870, 4200, 4490, 4760, 5010, 5250, 5470, 5680, 5880, 6070, 6260, 6440, 6610, 6780}, 16, Rotation::kCav},
      {"P-CAV", {3072, 3500, 3870, 4200, 4490, 4760, 5010, 5250, 5470, 5680, 6000, 6000, 6000, 6000, 6000, 6000}, 16, Rotation::kPcav},
      {"falling", {6000, 6000, 5800, 5000, 4000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000}, 16, Rotation::kUnclear},
      {"too few figures", {3000, 0, 0, 6000, 6000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 16, Rotation::kTooFew},
      {"gaps are skipped", {3000, 0, 3500, 4000, 4500, 0, 5000, 5500, 6000, 6500, 0, 7000, 7500, 8000, 8500, 9000}, 16, Rotation::kCav},
      // A test cut short reaches only the inner zones; damage can take the outer ones: the
      // curve's ends are then not the disc's.
      {"the inner part only", {7000, 7000, 7000, 7000, 7000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 16, Rotation::kPartial},
      {"no outer eighth", {3000, 3500, 3870, 4200, 4490, 4760, 5010, 5250, 5470, 5680, 5880, 6070, 6260, 6440, 0, 0}, 16,
       Rotation::kPartial},
      {"no inner eighth", {0, 0, 7000, 7000, 7000, 7000, 7000, 7000, 7000, 7000, 7000, 7000, 7000, 7000, 7000, 7000}, 16,
       Rotation::kPartial},
      {"one figure of each eighth", {0, 7000, 0, 7000, 0, 0, 7000, 0, 0, 0, 0, 0, 0, 0, 7000, 0}, 16, Rotation::kClv},
      {"five zones, both ends", {7000, 7100, 0, 7000, 7050}, 5, Rotation::kClv},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InferRotation(c.speeds, c.count), c.rotation) << c.what;
  }
}

// Of a scan's samples the ends are the first and last eighth, the tail the last quarter: one
// odd sample at either end does not decide.
TEST(InferRotationTest, ManySamplesAreReadByEighthsAndQuarters) {
  uint32_t clv[256];
  for (uint32_t& s : clv) s = 7000;
  clv[0] = 3000;
  clv[255] = 12000;
  EXPECT_EQ(InferRotation(clv, 256), Rotation::kClv);
  EXPECT_EQ(OuterToInnerHundredths(clv, 256), 104u);  // (31 * 7000 + 12000) / (3000 + 31 * 7000)
  uint32_t pcav[256];
  for (int i = 0; i < 256; ++i) pcav[i] = i < 150 ? 3000 + i * 20 : 6000;
  EXPECT_EQ(InferRotation(pcav, 256), Rotation::kPcav);
  uint32_t cav[256];
  for (int i = 0; i < 256; ++i) cav[i] = 3000 + i * 15;
  EXPECT_EQ(InferRotation(cav, 256), Rotation::kCav);
  EXPECT_EQ(RotationName(Rotation::kTooFew), std::string("too few zones"));
  EXPECT_EQ(RotationName(Rotation::kPartial), std::string("too little of the disc"));
  EXPECT_FALSE(IsVerdict(Rotation::kPartial));
  EXPECT_TRUE(IsVerdict(Rotation::kUnclear));
}

TEST(InferRotationTest, OuterToInnerComparesTheEndsTwoFiguresEach) {
  uint32_t cav[] = {3000, 3200, 5000, 5800, 6000};
  EXPECT_EQ(OuterToInnerHundredths(cav, 5), 190u);  // 11800 / 6200
  uint32_t two[] = {4000, 0, 6000};
  EXPECT_EQ(OuterToInnerHundredths(two, 3), 150u);
  uint32_t none[] = {0, 0};
  EXPECT_EQ(OuterToInnerHundredths(none, 2), 0u);
}

TEST(SparkLevelsTest, ScalesAgainstTheFastestAndMarksZonesWithoutAFigure) {
  uint32_t speeds[] = {8000, 4000, 1000, 0, 100, 7499};
  uint8_t levels[6];
  SparkLevels(speeds, 6, levels);
  EXPECT_EQ(levels[0], 7);  // the fastest: a full bar
  EXPECT_EQ(levels[1], 3);  // half: four eighths
  EXPECT_EQ(levels[2], 0);  // one eighth
  EXPECT_EQ(levels[3], kNoLevel);
  EXPECT_EQ(levels[4], 0);  // below an eighth still shows
  EXPECT_EQ(levels[5], 6);  // 7.499 eighths: seven
}

}  // namespace
}  // namespace korvo::drive
