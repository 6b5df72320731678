// REGCHECK.EXE, for the tests under DOSBox: raises two interrupts of its own through
// korvo_raise and checks that every field of the record comes back as the handler left the
// register: changed where the handler changed it (the carry flag included), the same where
// not. Exit code 0, or 1 + the number of the first wrong field.
#include "platform/dos/machine.h"

extern "C" void check_changing_handler();
extern "C" void check_quiet_handler();

// The first handler changes every register it can, and sets carry in the flags that its
// iret restores; the second changes nothing.
asm(R"(
        .text
        .code16gcc
        .globl check_changing_handler
check_changing_handler:
        .code16
        pushw   %bp
        movw    %sp, %bp
        orw     $1, 6(%bp)
        popw    %bp
        xorw    $0x0101, %ax
        xorw    $0x0202, %bx
        xorw    $0x0303, %cx
        xorw    $0x0404, %dx
        xorw    $0x0505, %bp
        xorw    $0x0606, %si
        xorw    $0x0707, %di
        pushw   %ax
        movw    %ds, %ax
        incw    %ax
        movw    %ax, %ds
        movw    %es, %ax
        addw    $2, %ax
        movw    %ax, %es
        popw    %ax
        iret
        .globl check_quiet_handler
check_quiet_handler:
        iret
        .code16gcc
)");

namespace {

using korvo::Regs;

void SetVector(uint8_t number, void (*handler)()) {
  Regs r = korvo::dos::DosCall(static_cast<uint16_t>(0x2500 | number));
  r.DS = korvo::dos::CodeSegment();
  r.DX() = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(handler));
  korvo::dos::Raise(0x21, r);
}

Regs Sample() {
  Regs r;
  r.AX() = 0x1234;
  r.BX() = 0x2345;
  r.CX() = 0x3456;
  r.DX() = 0x4567;
  r.BP = 0x5678;
  r.SI = 0x6789;
  r.DI = 0x789A;
  r.DS = 0x1000;
  r.ES = 0x2000;
  r.Flags = 0;
  return r;
}

// 0 when equal, else 1 + the field's number in the record's order.
int FirstDifference(const Regs& got, const Regs& want, bool flags) {
  const uint16_t g[] = {got.A.X, got.B.X, got.C.X, got.D.X, got.BP, got.SI, got.DI, got.DS, got.ES};
  const uint16_t w[] = {want.A.X, want.B.X, want.C.X, want.D.X, want.BP, want.SI, want.DI, want.DS, want.ES};
  for (int i = 0; i < 9; ++i) {
    if (g[i] != w[i]) return 1 + i;
  }
  if (flags && (got.Flags & korvo::kCarryFlag) == 0) return 10;
  return 0;
}

}  // namespace

extern "C" int korvo_dos_main() {
  SetVector(0x60, check_changing_handler);
  SetVector(0x61, check_quiet_handler);
  Regs r = Sample();
  korvo::dos::Raise(0x60, r);
  Regs want = Sample();
  want.AX() ^= 0x0101;
  want.BX() ^= 0x0202;
  want.CX() ^= 0x0303;
  want.DX() ^= 0x0404;
  want.BP ^= 0x0505;
  want.SI ^= 0x0606;
  want.DI ^= 0x0707;
  want.DS = 0x1001;
  want.ES = 0x2002;
  int bad = FirstDifference(r, want, true);
  if (bad != 0) return bad;
  r = Sample();
  korvo::dos::Raise(0x61, r);
  bad = FirstDifference(r, Sample(), false);
  if (bad != 0) return 20 + bad;
  // Only the carry the handler set: the second call's flags have it clear again.
  return (r.Flags & korvo::kCarryFlag) != 0 ? 31 : 0;
}
