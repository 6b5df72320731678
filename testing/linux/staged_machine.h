// Linux tests: a machine's /proc, /sys and /dev staged in a scratch folder, and ISO images
// made with genisoimage at test time.
#pragma once

#include <string>

#include "platform/regs.h"
#include "testing/shared/scratch.h"

namespace korvo::linux_pc::testing {

// The Linux machinery is built on the helpers the DOS tests share.
using namespace korvo::testkit;  // NOLINT

// The abstract field as genisoimage fills it for "-abstract ABSTRACT.TXT".
inline std::string ExpectedAbstract() {
  std::string a = "ABSTRACT.TXT";
  a.resize(37, ' ');
  return a;
}

// An ISO image with volume identifier KORVOTEST and abstract ABSTRACT.TXT; false on failure.
inline bool MakeIso(const ScratchDir& scratch, const std::string& iso) {
  std::string content = scratch / "iso-content";
  WriteFile(content + "/ABSTRACT.TXT", "abstract\n");
  WriteFile(content + "/DATA.BIN", std::string(70000, 'x'));
  return RunQuiet({"genisoimage", "-quiet", "-o", iso, "-V", "KORVOTEST", "-abstract", "ABSTRACT.TXT",
                   content}) == 0;
}

// A register record with every field set to a distinct value.
inline Regs Poisoned() {
  Regs r;
  r.AX() = 0x1111;
  r.BX() = 0x2222;
  r.CX() = 0x3333;
  r.DX() = 0x4444;
  r.BP = 0x5555;
  r.SI = 0x6666;
  r.DI = 0x7777;
  r.DS = 0x8888;
  r.ES = 0x9999;
  r.Flags = 0xAAAA;
  return r;
}

inline bool SameRegs(const Regs& a, const Regs& b) {
  return a.A.X == b.A.X && a.B.X == b.B.X && a.C.X == b.C.X && a.D.X == b.D.X && a.BP == b.BP &&
         a.SI == b.SI && a.DI == b.DI && a.DS == b.DS && a.ES == b.ES && a.Flags == b.Flags;
}

}  // namespace korvo::linux_pc::testing
