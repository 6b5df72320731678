/*
 * Drives LinuxCdrom through its register interface against a scratch proc, sys and dev tree, where
 * ordinary files stand in for devices. Each test stages the tree first, then makes calls; the unit
 * table and the LinuxCdrom are built on the first call. Registers and buffer start out poisoned,
 * and a result is compared with the registers as they were plus the expected changes, so that a
 * stray write shows up too.
 */
#include "platform/linux/cdrom.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "testing/linux/staged_machine.h"

namespace korvo::linux_pc {
namespace {

using testing::Poisoned;
using testing::SameRegs;
using testing::WriteFile;

constexpr uint8_t kPoison = 0xEE;
// Stands one byte past the buffer and differs from the poison, to show a write that runs over the
// end.
constexpr uint8_t kSentinel = 0x5A;
constexpr uint16_t kBufferSize = 64;

class CdromTest : public ::testing::Test {
 protected:
  // buffer_ is reserved from low_, so low_ must stay declared before it.
  CdromTest() : buffer_(low_.Reserve(kBufferSize + 1)) {
    std::memset(buffer_.Bytes, kPoison, kBufferSize);
    buffer_.Bytes[kBufferSize] = kSentinel;
  }

  std::string Dev() const { return scratch_ / "dev"; }
  void Stage(const std::string& info, const std::string& mountinfo) {
    // An empty info leaves the file out altogether, as on a machine without the kernel's drive
    // table.
    if (!info.empty()) WriteFile(scratch_ / "proc/sys/dev/cdrom/info", info);
    WriteFile(scratch_ / "proc/self/mountinfo", mountinfo);
  }
  // Skips the whole fixture, tests without an image included.
  void SetUp() override {
    if (!testing::HaveProgram("genisoimage")) GTEST_SKIP() << "genisoimage is not installed";
  }
  void StageImage(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(testing::MakeIso(scratch_, path));
  }

  // A call with ES:BX on the buffer and every other field poisoned; the Regs it gave back.
  Regs Call(uint8_t number, uint16_t ax, uint16_t cx = 0x3333, uint8_t bl = 0x22, uint16_t flags = 0xAAAA) {
    Regs r = Poisoned();
    r.AX() = ax;
    r.CX() = cx;
    r.ES = buffer_.Segment;
    r.BX() = buffer_.Offset;
    // BL is the low half of BX, so naming a drive here spoils the buffer offset set above. The
    // default 22h means that BX keeps the offset.
    if (bl != 0x22) r.BL() = bl;
    r.Flags = flags;
    // Taken after all inputs are set, so a comparison with it shows only what the call changed.
    before_ = r;
    Cdrom().Call(number, r);
    return r;
  }
  // Built late so that the test's files are in place before the unit table exists.
  LinuxCdrom& Cdrom() {
    if (table_ == nullptr) {
      table_ = std::make_unique<UnitTable>(scratch_ / "proc", scratch_ / "sys", Dev());
      cdrom_ = std::make_unique<LinuxCdrom>(*table_, low_);
    }
    return *cdrom_;
  }
  bool BufferUntouched() const {
    for (uint16_t i = 0; i < kBufferSize; ++i)
      if (buffer_.Bytes[i] != kPoison) return false;
    return buffer_.Bytes[kBufferSize] == kSentinel;
  }

  testing::ScratchDir scratch_;
  LowMemory low_{0x2000, 0};
  FarBlock buffer_;
  Regs before_;
  std::unique_ptr<UnitTable> table_;
  std::unique_ptr<LinuxCdrom> cdrom_;
};

// The registers as before the call, changed by edit.
Regs With(Regs r, const std::function<void(Regs&)>& edit) {
  edit(r);
  return r;
}

TEST_F(CdromTest, WithoutUnitsTheExtensionsAreAbsent) {
  Stage("", "28 1 254:0 / / rw - ext4 /dev/vda rw\n");
  for (uint16_t ax : {0x1500, 0x150D, 0x150B, 0x150C, 0x1503}) {
    Regs r = Call(0x2F, ax, 3);
    EXPECT_TRUE(SameRegs(r, before_)) << std::hex << ax;
  }
  EXPECT_TRUE(BufferUntouched());
  // The count query's BX = 0 stays 0: the run takes its no-device ending.
  Regs r = Poisoned();
  // Set by hand, as the Call helper would put the buffer's offset in BX.
  r.AX() = 0x1500;
  r.BX() = 0;
  Cdrom().Call(0x2F, r);
  EXPECT_EQ(r.BX(), 0);
  EXPECT_EQ(r.CX(), 0x3333);
  // DOS itself is there: its IOCTL knows no such drive.
  for (uint16_t ax : {0x4409, 0x4408}) {
    // BL = 4 names D:, counted from 1 = A.
    Regs got = Call(0x21, ax, 0x3333, 4);
    EXPECT_TRUE(SameRegs(got, With(before_, [](Regs& w) { w.AX() = 15, w.Flags |= kCarryFlag; })));
  }
}

TEST_F(CdromTest, OneDriveWithADiscAnswersAsDos) {
  Stage("drive name:\tsr0\n", "");
  // A plain image file in place of the device node: the abstract can be read from it without a
  // real drive.
  StageImage(Dev() + "/sr0");
  struct Case {
    const char* what;
    uint8_t number;
    uint16_t ax, cx;
    uint8_t bl;
    // The IOCTL cases start with the carry opposite to the expected one, so a handler that forgot
    // to set or clear it would fail.
    uint16_t flags;
    std::function<void(Regs&)> sets;
  } cases[] = {
      {"count", 0x2F, 0x1500, 0x3333, 0x22, 0xAAAA, [](Regs& w) { w.BX() = 1, w.CL() = 3; }},
      {"check D:", 0x2F, 0x150B, 3, 0x22, 0xAAAA, [](Regs& w) { w.BX() = 0xADAD, w.AX() = 0x5AD8; }},
      {"check C:", 0x2F, 0x150B, 2, 0x22, 0xAAAA, [](Regs& w) { w.BX() = 0xADAD, w.AX() = 0; }},
      {"check 0103h", 0x2F, 0x150B, 0x0103, 0x22, 0xAAAA, [](Regs& w) { w.BX() = 0xADAD, w.AX() = 0; }},
      {"version", 0x2F, 0x150C, 0x3333, 0x22, 0xAAAA, [](Regs& w) { w.BH() = 2, w.BL() = 23; }},
      {"remote D:", 0x21, 0x4409, 0x3333, 4, 0xAAAB, [](Regs& w) { w.DX() = 0x1000, w.Flags = 0xAAAA; }},
      {"remote C:", 0x21, 0x4409, 0x3333, 3, 0xAAAA, [](Regs& w) { w.AX() = 15, w.Flags = 0xAAAB; }},
      {"remote current", 0x21, 0x4409, 0x3333, 0, 0xAAAA, [](Regs& w) { w.AX() = 15, w.Flags = 0xAAAB; }},
      {"removable D:", 0x21, 0x4408, 0x3333, 4, 0xAAAA, [](Regs& w) { w.AX() = 1, w.Flags = 0xAAAB; }},
      {"removable E:", 0x21, 0x4408, 0x3333, 5, 0xAAAA, [](Regs& w) { w.AX() = 15, w.Flags = 0xAAAB; }},
  };
  for (const Case& c : cases) {
    Regs r = Call(c.number, c.ax, c.cx, c.bl, c.flags);
    EXPECT_TRUE(SameRegs(r, With(before_, c.sets))) << c.what;
  }
  EXPECT_TRUE(BufferUntouched());

  // Enters with the carry set, so AAAAh afterwards proves that the call cleared it.
  Regs r = Call(0x2F, 0x1503, 3, 0x22, 0xAAAB);
  EXPECT_TRUE(SameRegs(r, With(before_, [](Regs& w) { w.Flags = 0xAAAA; })));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer_.Bytes), 37), testing::ExpectedAbstract());
  EXPECT_EQ(buffer_.Bytes[37], 0);
  // The call may write 38 bytes, 37 of text and the closing zero; the next one must still be
  // poison.
  EXPECT_EQ(buffer_.Bytes[38], kPoison);
  EXPECT_EQ(buffer_.Bytes[kBufferSize], kSentinel);
}

TEST_F(CdromTest, TwoDrivesAndALoopImage) {
  Stage("CD-ROM information, Id: cdrom.c 3.20 2003/12/17\n\ndrive name:\t\tsr1\tsr0\n",
        "61 28 7:0 / /mnt/img ro - iso9660 /dev/loop0 ro\n");
  std::string image = scratch_ / "images/disc.iso";
  StageImage(image);
  // Links the mounted loop device to the image; the drives sr0 and sr1 get no file under dev in
  // this test.
  WriteFile(scratch_ / "sys/block/loop0/loop/backing_file", image + "\n");

  Regs r = Call(0x2F, 0x1500);
  // Two drives and the loop image make three units, the first of them 3 = D:.
  EXPECT_EQ(r.BX(), 3);
  EXPECT_EQ(r.CL(), 3);
  Call(0x2F, 0x150D);
  EXPECT_EQ(buffer_.Bytes[0], 3);
  EXPECT_EQ(buffer_.Bytes[1], 4);
  EXPECT_EQ(buffer_.Bytes[2], 5);
  // One byte per unit and no more: the fourth is untouched.
  EXPECT_EQ(buffer_.Bytes[3], kPoison);
  r = Call(0x2F, 0x150C);
  // The staged Id line gives 3.20, where the test without such a line expects 2.23.
  EXPECT_EQ(r.BH(), 3);
  EXPECT_EQ(r.BL(), 20);
  // The loop image reads through its backing file.
  Call(0x2F, 0x1503, 5);
  EXPECT_EQ(buffer_.Bytes[0], 'A');
  EXPECT_EQ(buffer_.Bytes[37], 0);
}

TEST_F(CdromTest, AnUnreadableMediumLeavesTheBufferUntouched) {
  Stage("drive name:\tsr0\tsr1\n", "");
  // ISO 9660 puts its first volume descriptor at byte 32768, so 40000 zero bytes offer data there
  // but no identifier.
  WriteFile(Dev() + "/sr0", std::string(40000, '\0'));  // no "CD001"; sr1 has no device at all
  // In turn: a medium without a volume, a drive without a device, a number with no unit, and one
  // above a byte whose low half would be D:.
  for (uint16_t cx : {3, 4, 9, 0x0103}) {
    Regs r = Call(0x2F, 0x1503, cx);
    EXPECT_EQ(r.Flags & kCarryFlag, kCarryFlag) << cx;
    EXPECT_TRUE(BufferUntouched()) << cx;
  }
}

TEST_F(CdromTest, CallsNotAnsweredLeaveEverything) {
  Stage("drive name:\tsr0\n", "");
  StageImage(Dev() + "/sr0");
  // Neighbouring function numbers, known ones on the wrong interrupt, and some with AH and AL
  // swapped, such as 0944h for 4409h.
  struct {
    uint8_t number;
    uint16_t ax;
  } cases[] = {
      {0x2F, 0x1501}, {0x2F, 0x150E}, {0x2F, 0x1510}, {0x2F, 0x4409}, {0x2F, 0x0015},
      {0x21, 0x4400}, {0x21, 0x1500}, {0x21, 0x0944}, {0x13, 0x1500}, {0x10, 0x4408},
  };
  for (const auto& c : cases) {
    // CX = 3 and BL = 4 both name the existing D:, so a call answered by mistake would find a unit
    // and change something.
    Regs r = Call(c.number, c.ax, 3, 4);
    EXPECT_TRUE(SameRegs(r, before_)) << std::hex << int(c.number) << " " << c.ax;
  }
  EXPECT_TRUE(BufferUntouched());
}

TEST_F(CdromTest, BuffersOutsideLowMemoryAreNotWritten) {
  Stage("drive name:\tsr0\n", "");
  StageImage(Dev() + "/sr0");
  struct {
    uint16_t segment, offset;
  } places[] = {
      {0x1000, 0},                      // another segment
      {0x2000, LowMemory::kSize - 1},   // only the first byte would fit (1503h needs 38)
      {0x2000, 0xFFFF},
  };
  for (const auto& p : places) {
    for (uint16_t ax : {0x150D, 0x1503}) {
      Regs r = Poisoned();
      r.AX() = ax;
      r.CX() = 3;
      r.ES = p.segment;
      r.BX() = p.offset;
      Regs before = r;
      Cdrom().Call(0x2F, r);
      // Only 150Dh is compared: it reports nothing in registers, while 1503h sets the carry and an
      // error in AX when its buffer does not fit.
      if (ax == 0x150D) {
        EXPECT_TRUE(SameRegs(r, before));
      }
    }
  }
  EXPECT_TRUE(BufferUntouched());
}

}  // namespace
}  // namespace korvo::linux_pc
