#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "console/console.h"
#include "detect/driver.h"
#include "detect/units.h"
#include "log/log_file.h"
#include "platform/sim/sim_cdrom.h"
#include "platform/sim/sim_pc.h"
#include "platform/sim/status_lines.h"

namespace korvo {
namespace {

using sim::SimCdrom;
using sim::SimPc;
using Lines = std::vector<std::string>;

// Runs detection as the run sequence does and keeps its log lines and status lines.
struct Detection {
  // The setup hook and the driver must be in place before the first query, and the log must be
  // open before DetectDevices writes to it. With a count of 0 it returns early, leaving log and
  // status empty, so a test of that case has to drive the steps itself.
  explicit Detection(const SimCdrom& cd, const std::function<void(SimPc&)>& setup = nullptr) {
    if (setup) setup(pc);
    cd.Install(pc);
    pc.CreateText("log", run.LogFile.File);
    count = DetectDevices(run);
    if (count == 0) return;
    LoadDeviceLabels(run);
    found = SearchDeviceDriver(run);
    if (found) {
      RecognizeUnits(run);
      LoadUnitInformation(run);
    }
    EndStep(run);
    log = pc.LogLines("log");
    status = sim::StatusTexts(pc.Screen);
  }
  // Members are built in declaration order, and run is built from pc, so pc stays first.
  SimPc pc;
  RunState run{pc};
  uint16_t count = 0;
  bool found = false;
  Lines log;
  Lines status;
};

TEST(DetectDevicesTest, NoExtensionsLeaveEveryRegister) {
  SimCdrom cd;
  cd.Installed = false;
  SimPc pc;
  cd.Install(pc);
  RunState run(pc);
  // CX and DX get marker values to show that an unanswered call leaves them alone. BX comes back
  // as the 0 that DetectDevices put there, which is what makes the count 0.
  run.Regs.CX() = 0x1234;
  run.Regs.DX() = 0x5678;
  pc.CreateText("log", run.LogFile.File);
  EXPECT_EQ(DetectDevices(run), 0);
  EXPECT_EQ(run.Regs.AX(), 0x1500);
  EXPECT_EQ(run.Regs.BX(), 0);
  EXPECT_EQ(run.Regs.CX(), 0x1234);
  EXPECT_EQ(run.Regs.DX(), 0x5678);
  EXPECT_EQ(pc.LogLines("log"), Lines{"Found 0 devices"});
  EXPECT_EQ(run.FirstUnit, 0);
  EXPECT_EQ(run.UnitCount, 0);
}

TEST(LoadDeviceLabelsTest, LettersAsTheDriverWroteThem) {
  struct Case {
    const char* name;
    uint16_t count;
    std::vector<uint8_t> letters;
    // A std::string with an explicit length, because the wrapping case has a zero byte inside the
    // text. A letter is 65 plus the drive number in 8 bits: 191 gives 256, which wraps to 0, and
    // 192 gives 1. The length is 18 for the opening words plus 4.
    std::string line;
  } cases[] = {
      {"one unit", 1, {3}, "Available labels: D "},
      {"driver order, unsorted", 3, {5, 3, 4}, "Available labels: F D E "},
      {"drive A never listed", 2, {0, 4}, "Available labels: E "},
      {"nothing written", 1, {}, "Available labels: "},
      {"191 and 192 wrap", 2, {191, 192}, std::string("Available labels: \0 \1 ", 22)},
  };
  for (const Case& c : cases) {
    SimCdrom cd;
    cd.Count = c.count;
    cd.Letters = c.letters;
    Detection d(cd);
    ASSERT_GE(d.log.size(), 2u) << c.name;
    EXPECT_EQ(d.log[0], "Found " + std::to_string(c.count) + " devices") << c.name;
    EXPECT_EQ(d.log[1], c.line) << c.name;
  }
}

TEST(LoadDeviceLabelsTest, CountAbove255KeepsLowByteAndEveryPassEnds) {
  SimCdrom cd;
  // 256 is 0x100: the log and the screen show the full count, while UnitCount takes only the low
  // byte, 0. UnitEnd then equals the first unit, 3, and the unit loops have nothing to do.
  cd.Count = 256;
  cd.Letters = {3};
  Detection d(cd);
  EXPECT_EQ(d.log[0], "Found 256 devices");
  EXPECT_EQ(d.status[2], "devices: \"256\"|15");
  EXPECT_EQ(d.run.UnitCount, 0);
  EXPECT_EQ(UnitEnd(d.run), 3);  // no unit at all

  SimCdrom high;
  // 250 + 10 would be 260; the cap at 256 leaves drives 250 to 255, six units.
  high.FirstUnit = 250;
  high.Count = 10;
  high.Served = {250};
  Detection h(high);
  EXPECT_EQ(UnitEnd(h.run), 256);  // drive numbers stop at 255
  // 6 remote lines, 6 removable lines and 6 abstract lines after the empty line.
  EXPECT_EQ(h.log.size(), 3u + 1u + 18u);
}

// Only the first drive, 3, is asked about. Serving drive 4 alone is therefore a failure, even
// though 4 is among the listed letters.
TEST(SearchDeviceDriverTest, SignatureAndFirstDriveDecide) {
  struct Case {
    const char* name;
    uint16_t signature;
    std::set<uint8_t> served;
    uint8_t major, minor;
    const char* log;
    const char* status;
  } cases[] = {
      {"found", 0xADAD, {3}, 2, 21, "Detected device driver v2.21", "version \"2.21\"|15"},
      {"no leading zero", 0xADAD, {3}, 2, 5, "Detected device driver v2.5", "version \"2.5\"|15"},
      {"others not served", 0xADAD, {3}, 2, 23, "Detected device driver v2.23", "version \"2.23\"|15"},
      {"wrong signature", 0xADAC, {3}, 2, 23, "No device driver detected", "no driver detected|4"},
      {"first drive not served", 0xADAD, {4}, 2, 23, "No device driver detected", "no driver detected|4"},
  };
  for (const Case& c : cases) {
    SimCdrom cd;
    cd.Count = 2;
    cd.Letters = {3, 4};
    cd.Signature = c.signature;
    cd.Served = c.served;
    cd.Major = c.major;
    cd.Minor = c.minor;
    Detection d(cd);
    EXPECT_EQ(d.log[2], c.log) << c.name;
    EXPECT_EQ(d.status[5], c.status) << c.name;
    // The expected result is read from the status text: "version" starts with v, "no driver
    // detected" does not.
    EXPECT_EQ(d.found, c.status[0] == 'v') << c.name;
  }
}

TEST(RecognizeUnitsTest, RemoteAndRemovableLinesPerUnit) {
  SimCdrom cd;
  cd.Count = 4;
  cd.Letters = {3, 4, 5, 6};
  // IOCTL numbers: D = 4, E = 5, F = 6, G = 7.
  cd.RemoteDx = {{4, 0x1000}, {5, 0x1001}, {7, 0x0802}};  // F fails and keeps E's DX
  cd.RemovableAx = {{4, 0}, {5, 1}, {6, 15}, {7, 15}};
  cd.Abstracts = {};
  Detection d(cd);
  // The lines are grouped by question, not by unit: the remote answers for all units come first,
  // then the removable ones.
  Lines expected{"",
                 "Recognized (D:\\) as slave device",
                 "Recognized (E:\\) as master device",
                 "Recognized (F:\\) as master device",
                 "Recognized (G:\\) as master device",
                 "Detected (D:\\) as external unit",
                 "Detected (E:\\) as internal unit",
                 "Specification (F:\\) not sure",
                 "Specification (G:\\) not sure"};
  // Skips the count, labels and version lines; the abstract lines that follow are left out of the
  // comparison.
  ASSERT_GE(d.log.size(), 3u + expected.size());
  EXPECT_EQ(Lines(d.log.begin() + 3, d.log.begin() + 3 + static_cast<long>(expected.size())), expected);
  // Each warning replaces the open line; the second is closed by the recognition's last EndStep.
  EXPECT_EQ(Lines(d.status.begin() + 6, d.status.begin() + 9),
            (Lines{"recognizing units|7", "unsure specification of F:\\|14", "unsure specification of G:\\|14"}));
  EXPECT_EQ(d.status[9], "loading units informations|7");
}

// The whole of AX counts: 0x8001 has 1 in its low byte, yet it is reported as corrupted and not as
// an internal unit.
TEST(RecognizeUnitsTest, RemovableCodes) {
  struct Case {
    uint16_t ax;
    const char* log;
    const char* status;  // the line after "recognizing units", or the next step
  } cases[] = {
      {0, "Detected (D:\\) as external unit", "loading units informations|7"},
      {1, "Detected (D:\\) as internal unit", "loading units informations|7"},
      {15, "Specification (D:\\) not sure", "unsure specification of D:\\|14"},
      {2, "Specification (D:\\) corrupted", "corrupted specification of D:\\|4"},
      {0x8001, "Specification (D:\\) corrupted", "corrupted specification of D:\\|4"},
  };
  for (const Case& c : cases) {
    SimCdrom cd;
    cd.RemovableAx = {{4, c.ax}};
    Detection d(cd);
    EXPECT_EQ(d.log[5], c.log) << c.ax;
    EXPECT_EQ(d.status[7], c.status) << c.ax;
  }
}

TEST(RecognizeUnitsTest, FirstUnitWithFailedRemoteQueryIsMaster) {
  SimCdrom cd;
  // No unit has an entry, so the query fails on the very first one, where no earlier unit's answer
  // can be left over.
  cd.RemoteDx = {};
  Detection d(cd);
  EXPECT_EQ(d.log[4], "Recognized (D:\\) as master device");
}

// Bytes are written in decimal with nothing between them, so 65 and 66 become "6566". When some
// byte is not zero, 64 bytes are written, zeros included: 2 + 62 in the first case, 3 + 61 in the
// second. A buffer of zeros gives a single "0", so an empty name and a failed call look the same.
TEST(LoadUnitInformationTest, AbstractBytesAsDecimalNumbers) {
  auto zeros = [](int n) { return std::string(static_cast<size_t>(n), '0'); };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;  // what the driver writes; empty: the call fails
    bool fails;
    std::string text;
  } cases[] = {
      {"A and B", {65, 66, 0}, false, "6566" + zeros(62)},
      {"zeros before", {0, 0, 7, 0}, false, "007" + zeros(61)},
      {"empty name", {0}, false, "0"},
      {"failed call", {}, true, "0"},
  };
  for (const Case& c : cases) {
    SimCdrom cd;
    if (!c.fails) cd.Abstracts[3] = c.bytes;
    Detection d(cd);
    EXPECT_EQ(d.log.back(), "Loaded (D:\\) abstract: " + c.text) << c.name;
  }
}

TEST(LoadUnitInformationTest, BufferClearedBeforeEveryUnit) {
  SimCdrom cd;
  cd.Count = 2;
  cd.Letters = {3, 4};
  // Only D has an abstract. E's call fails, and without the clearing its line would repeat D's 67
  // and 68.
  cd.Abstracts[3] = sim::AbstractBytes("CD");
  Detection d(cd);
  ASSERT_GE(d.log.size(), 2u);
  EXPECT_EQ(d.log[d.log.size() - 2].substr(0, 27), "Loaded (D:\\) abstract: 6768");
  EXPECT_EQ(d.log.back(), "Loaded (E:\\) abstract: 0");
}

// What the platform knows of a unit that the extensions cannot say goes to the screen only,
// a yellow line for each unit with a remark; the log keeps DOS's layout.
TEST(LoadUnitInformationTest, RemarksAreYellowLinesOnTheScreenOnly) {
  SimCdrom cd;
  cd.Count = 3;
  cd.Letters = {3, 4, 5};
  cd.Abstracts[4] = sim::AbstractBytes("CD");
  // Both runs use the same drives and differ only in the remarks, so equal logs show that remarks
  // stay out of the log. E has no remark and gets no line.
  Detection plain(cd);
  Detection remarked(cd, [](SimPc& pc) {
    pc.Remarks['D'] = "no disc in D:\\ (/dev/sr0)";
    pc.Remarks['F'] = "disc in F:\\ not mounted; as root: mount /dev/sr2 DIR";
  });
  EXPECT_EQ(remarked.log, plain.log);
  ASSERT_GE(remarked.status.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(remarked.status.end() - 3, remarked.status.end()),
            (Lines{"loading units informations|7", "no disc in D:\\ (/dev/sr0)|14",
                   "disc in F:\\ not mounted; as root: mount /dev/sr2 DIR|14"}));
}

}  // namespace
}  // namespace korvo
