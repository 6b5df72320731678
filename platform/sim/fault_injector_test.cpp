/*
 * Checks the fault injector through a whole SimPc, so that counting, the choice of a failing call
 * and the failure's effect on files, interrupts and memory are seen as a run would see them. Each
 * test builds its own PC, adds faults, makes calls in a fixed order and compares codes and counts.
 * The order matters, since a fault is picked by the number its call has within its kind.
 */
#include "platform/sim/fault_injector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_cdrom.h"
#include "platform/sim/sim_pc.h"

namespace korvo::sim {
namespace {

// Which of six seeks on each of D: and E:, taken in turn, fail, and with what.
TEST(FaultInjectorTest, TheNthCallOfAKindFailsOnceOrFromThenOn) {
  struct Case {
    const char* what;
    Fault fault;
    std::vector<int> d, e;  // the codes of the six seeks
  } cases[] = {
      {"the third, once", {CallKind::kSeek, 3, code::kReadFault, false, 0}, {0, 161, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
      {"from the third on", {CallKind::kSeek, 3, code::kSeekError, true, 0},
       {0, 156, 156, 156, 156, 156}, {0, 156, 156, 156, 156, 156}},
      {"E's third, counted on E only", {CallKind::kSeek, 3, code::kReadFault, false, 'E'},
       {0, 0, 0, 0, 0, 0}, {0, 0, 161, 0, 0, 0}},
      {"another kind", {CallKind::kFileSize, 1, code::kReadFault, true, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // A new PC for each case starts the counts at 0, so At means the same seek in every row.
    SimPc pc;
    pc.Drive('D').AddFile("A.BIN", 10);
    pc.Drive('E').AddFile("A.BIN", 10);
    Handle d = kNoHandle, e = kNoHandle;
    pc.OpenRecords("D:\\A.BIN", d);
    pc.OpenRecords("E:\\A.BIN", e);
    pc.Faults.Add(c.fault);
    std::vector<int> got_d, got_e;
    for (int i = 0; i < 6; ++i) {
      // D and E take turns, so odd calls are D's and even ones E's. The third call overall is
      // therefore D's second, which is why the first case expects 161 in the second place of d.
      got_d.push_back(pc.Seek(d, 1));
      got_e.push_back(pc.Seek(e, 1));
    }
    EXPECT_EQ(got_d, c.d) << c.what;
    EXPECT_EQ(got_e, c.e) << c.what;
    EXPECT_EQ(pc.Faults.Calls(CallKind::kSeek), 12u) << c.what;
    EXPECT_EQ(pc.Faults.Calls(CallKind::kSeek, 'E'), 6u) << c.what;
  }
}

// A read cut short gets half and answers 0; a write cut short stores half and says the disk is
// full; a medium gone fails that call and every later one on its drive, and the drive says so.
TEST(FaultInjectorTest, ShortReadsAndWritesAndAMediumGone) {
  SimPc pc;
  pc.Drive('D').AddFileWithBytes("A.BIN", "0123456789");
  pc.Drive('E').AddFileWithBytes("B.BIN", "abcdefghij");
  Handle d = kNoHandle, e = kNoHandle, log = kNoHandle;
  ASSERT_EQ(pc.OpenRecords("D:\\A.BIN", d), 0);
  ASSERT_EQ(pc.OpenRecords("E:\\B.BIN", e), 0);
  ASSERT_EQ(pc.CreateText("LOG.TXT", log), 0);
  pc.Faults.Add({CallKind::kReadRecords, 1, kShortRead, false, 0});
  pc.Faults.Add({CallKind::kWriteText, 1, kShortRead, false, 0});
  uint8_t buffer[10] = {};
  uint16_t got = 0;
  EXPECT_EQ(pc.ReadRecords(d, buffer, 8, got), 0);
  // Eight bytes were asked for and the file has ten, so the full read would get 8; the cut halves
  // that to 4.
  EXPECT_EQ(got, 4);
  EXPECT_EQ(pc.WriteText(log, "line\r\n"), code::kDiskFull);
  // The line is 6 characters with its CR and LF, so half of it is 3.
  EXPECT_EQ(pc.FileText("LOG.TXT"), "lin");

  // The fault names only the first seek on D:, but taking it puts D into GoneMedia, and that set
  // fails the later calls of other kinds.
  pc.Faults.Add({CallKind::kSeek, 1, kMediumGone, false, 'D'});
  EXPECT_EQ(pc.Seek(d, 0), code::kReadFault);
  EXPECT_EQ(pc.ReadRecords(d, buffer, 1, got), code::kReadFault);
  SearchEntry entry;
  EXPECT_EQ(pc.FindFirst("D:\\*.*", attr::kAll, entry), code::kReadFault);
  EXPECT_EQ(pc.MediumStatus(3), code::kDriveNotReady);
  EXPECT_EQ(pc.MediumStatus(4), code::kOk);
  EXPECT_EQ(pc.ReadRecords(e, buffer, 1, got), code::kOk);
  EXPECT_EQ(pc.CloseRecords(d), code::kReadFault);
  // Three handles were opened; the failed close took D's, which leaves E's and the log's.
  EXPECT_EQ(pc.OpenFiles(), 2u) << "a close that fails lets the handle go";
  // The short read counts as a failure although it answered 0; the other is the read from the gone
  // medium.
  EXPECT_EQ(pc.Faults.Failures(CallKind::kReadRecords), 2u);
  pc.GoneMedia.clear();
  EXPECT_EQ(pc.MediumStatus(3), code::kOk);
}

TEST(FaultInjectorTest, InterruptsFailWithCarryAndObtainWithNothing) {
  SimPc pc;
  SimCdrom().Install(pc);
  pc.Faults.Add({CallKind::kInterrupt, 1, 15, false, 'D'});
  pc.Faults.Add({CallKind::kObtain, 2, code::kOutOfMemory, false, 0});
  Regs regs;
  regs.AX() = 0x4409;
  regs.BL() = 4;  // D:
  regs.DX() = 0x1234;
  // BL 4 means D: here, so this is the first counted call on D and takes the fault before the
  // script can set DX.
  pc.CallInterrupt(0x21, regs);
  EXPECT_EQ(regs.AX(), 15);
  EXPECT_NE(regs.Flags & kCarryFlag, 0);
  EXPECT_EQ(regs.DX(), 0x1234) << "nothing done";
  regs.AX() = 0x4409;
  regs.Flags = 0;
  pc.CallInterrupt(0x21, regs);
  EXPECT_EQ(regs.DX(), 0x1000);
  regs.AX() = 0x1500;  // no failure answer: not counted
  pc.CallInterrupt(0x2F, regs);
  EXPECT_EQ(pc.Faults.Calls(CallKind::kInterrupt), 2u);

  void* first = pc.Obtain(10);
  EXPECT_NE(first, nullptr);
  // Refused by the fault and not for lack of memory, so BlocksOut stays at 1 until the release
  // below.
  EXPECT_EQ(pc.Obtain(10), nullptr);
  pc.Release(first, 10);
  EXPECT_EQ(pc.BlocksOut, 0);
}

TEST(FaultInjectorTest, ARunPastItsBudgetIsStopped) {
  SimPc pc;
  int over = 0;
  pc.Faults.Budget = 5;
  // Replaces the default hook, which would abort the test program. Calls 6 and 7 are past the
  // budget of 5, so the hook runs twice.
  pc.Faults.OverBudget = [&over] { ++over; };
  for (int i = 0; i < 7; ++i) pc.ReadMonotonic();
  EXPECT_EQ(over, 2);
}

}  // namespace
}  // namespace korvo::sim
