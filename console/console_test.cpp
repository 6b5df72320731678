/*
 * Checks the status console on a simulated machine, reading back characters, colours, cursor and
 * recorded pauses. The expected columns rest on the width of the stamp, which is 10 cells for a
 * one-digit hour and 11 for two digits. The screen model's own wrapping and scrolling are tested
 * as well, since the other tests read their results from it.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim_pc.h"

namespace korvo {
namespace {

using sim::SimPc;

std::string S(const Text& t) { return std::string(t.Data(), t.Length()); }

TEST(FormatClockTest, WritesEachField) {
  struct Case {
    uint16_t h, m, s, c;
    const char* text;
  } cases[] = {
      {9, 5, 7, 3, "9:05:07.03"},
      {14, 30, 0, 50, "14:30:00.50"},
      {0, 0, 0, 0, "0:00:00.00"},
      {10, 0, 0, 0, "10:00:00.00"},
      {100, 100, 123, 100, "100:100:123.100"},  // never from a clock: all digits kept
  };
  for (const Case& c : cases) EXPECT_EQ(S(FormatClock(c.h, c.m, c.s, c.c)), c.text);
}

class ConsoleTest : public ::testing::Test {
 protected:
  // Reads the 80 columns of a row, counted from 1, and drops trailing blanks, so that expected
  // texts need no padding.
  std::string Row(int row) {
    std::string s;
    for (int c = 1; c <= 80; ++c) s += static_cast<char>(pc.Screen.At(c, row).Char);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  // The console keeps a reference to the machine, so pc must be declared, and thus built, before
  // run.
  SimPc pc;
  StatusConsole run{pc};
};

TEST_F(ConsoleTest, ShowStepLeavesCursorOnBlueBlock) {
  struct Case {
    TimeOfDay time;
    const char* message;
    int column;  // stamp + blank + message + 1
  } cases[] = {
      {{9, 5, 7, 3}, "starting", 10 + 1 + 8 + 1},
      {{10, 0, 0, 0}, "starting", 11 + 1 + 8 + 1},
      {{9, 5, 7, 3}, "", 10 + 1 + 0 + 1},
  };
  for (const Case& c : cases) {
    // A new machine for each case puts its line on row 1 and lets it start at its own time.
    SimPc machine;
    machine.StartTime = c.time;
    StatusConsole r(machine);
    ShowStep(r, c.message, colour::kWhite);
    EXPECT_EQ(machine.Screen.Column(), c.column) << c.message;
    EXPECT_EQ(machine.Screen.At(c.column, 1).Char, kBlock);
    EXPECT_EQ(machine.Screen.At(c.column, 1).Colour, colour::kBlue);
    EXPECT_EQ(machine.Screen.Colour(), colour::kLightGrey);
  }
}

TEST_F(ConsoleTest, ColoursOfEachCell) {
  ShowStep(run, "ab", colour::kRed);
  EndStep(run);
  // "9:05:07.03 ab" then the black block.
  for (int c = 1; c <= 11; ++c) EXPECT_EQ(pc.Screen.At(c, 1).Colour, colour::kLightBlue) << c;
  // The stamp takes columns 1 to 10 and the blank column 11, so the message starts at 12.
  EXPECT_EQ(pc.Screen.At(12, 1).Colour, colour::kRed);
  EXPECT_EQ(pc.Screen.At(13, 1).Colour, colour::kRed);
  EXPECT_EQ(pc.Screen.At(14, 1).Char, kBlock);
  EXPECT_EQ(pc.Screen.At(14, 1).Colour, colour::kBlack);
  EXPECT_EQ(pc.Screen.Column(), 1);
  EXPECT_EQ(pc.Screen.Row(), 2);
  EXPECT_EQ(pc.Screen.Colour(), colour::kLightGrey);
}

TEST_F(ConsoleTest, ShorterRewriteLeavesOldTailAndBlock) {
  ShowStep(run, "performing transfer benchmark 97%  ", colour::kLightGreen);
  // The first line is 11 + 35 cells with its block in column 47; the rewrite is 11 + 5 cells with
  // its block in column 17.
  ShowProgress(run, "short", colour::kWhite);
  // The new block stands after "short"; the old text and its blue block stay behind it.
  EXPECT_EQ(Row(1).substr(0, 17), "9:05:07.03 short" + std::string(1, static_cast<char>(kBlock)));
  EXPECT_EQ(Row(1).substr(17), "ming transfer benchmark 97%  " + std::string(1, static_cast<char>(kBlock)));
  EXPECT_EQ(pc.Screen.At(47, 1).Colour, colour::kBlue);
  EXPECT_EQ(pc.Screen.Column(), 17);
  EXPECT_EQ(pc.Pauses.size(), 1u);  // the rewrite does not pause
}

TEST_F(ConsoleTest, PausesStayWithinEightToFifteen) {
  for (int i = 0; i < 400; ++i) {
    ShowStep(run, "x", colour::kLightGrey);
    EndStep(run);
  }
  ASSERT_EQ(pc.Pauses.size(), 400u);
  // Indexed by the pause itself; the two assertions in the loop keep the index in range.
  bool seen[16] = {};
  for (uint16_t p : pc.Pauses) {
    ASSERT_GE(p, 8);
    ASSERT_LE(p, 15);
    seen[p] = true;
  }
  for (int p = 8; p <= 15; ++p) EXPECT_TRUE(seen[p]) << p;
}

TEST(ScreenModelTest, WrapsAtRightEdgeAndScrollsAtBottom) {
  sim::ScreenModel screen;
  // 80 characters fill row 1 and the last goes to row 2, leaving the cursor in column 2.
  for (int i = 0; i < 81; ++i) screen.Put('a');
  EXPECT_EQ(screen.Row(), 2);
  EXPECT_EQ(screen.Column(), 2);
  // From row 2, 23 line ends reach row 25 and the other 7 scroll.
  for (int i = 0; i < 30; ++i) screen.NewLine();
  EXPECT_EQ(screen.Row(), 25);
  EXPECT_EQ(screen.History().size(), 32u);  // two rows of text, then 30 more rows
  screen.Move(81, 1);  // off the screen: ignored
  EXPECT_EQ(screen.Column(), 1);
  EXPECT_EQ(screen.Row(), 25);
}

TEST(ProgressColourTest, Boundaries) {
  struct Case {
    // Plain numbers instead of the colour names, so a changed constant fails here too.
    uint8_t percent, colour;
  } cases[] = {{0, 4}, {5, 4}, {6, 5}, {25, 5}, {26, 9}, {45, 9}, {46, 11},
               {65, 11}, {66, 14}, {85, 14}, {86, 10}, {100, 10}};
  for (const Case& c : cases) EXPECT_EQ(ProgressColour(c.percent), c.colour) << int(c.percent);
}

}  // namespace
}  // namespace korvo
