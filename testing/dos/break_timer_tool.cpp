// BRKTIMER.EXE MODE TICKS, for the tests under DOSBox: stays resident and, TICKS timer ticks
// (18.2 a second) later, does what a user's key would: MODE "b" raises Ctrl-Break (INT 1Bh),
// MODE "c" puts a Ctrl-C into the keyboard buffer. So a break lands in the middle of a run.
#include "platform/dos/machine.h"

extern "C" void break_timer_install(uint32_t ticks, uint32_t mode);

asm(R"(
        .text
        .code16
break_timer_handler:
        cmpw    $0, %cs:countdown
        je      1f
        decw    %cs:countdown
        jnz     1f
        cmpb    $'b', %cs:mode
        jne     2f
        int     $0x1b
        jmp     1f
2:      pushw   %ax
        pushw   %cx
        movw    $0x0500, %ax
        movw    $0x2E03, %cx
        int     $0x16
        popw    %cx
        popw    %ax
1:      ljmp    *%cs:old_timer

countdown:  .word 0
mode:       .byte 0
old_timer:  .word 0, 0

// void break_timer_install(uint32_t ticks, uint32_t mode), called with calll
        .globl  break_timer_install
break_timer_install:
        pushl   %ebx
        pushw   %ds
        pushw   %es
        movw    12(%esp), %ax
        movw    %ax, %cs:countdown
        movb    16(%esp), %al
        movb    %al, %cs:mode
        movw    $0x351C, %ax
        int     $0x21
        movw    %bx, %cs:old_timer
        movw    %es, %cs:old_timer+2
        pushw   %cs
        popw    %ds
        movw    $break_timer_handler, %dx
        movw    $0x251C, %ax
        int     $0x21
        popw    %es
        popw    %ds
        popl    %ebx
        retl
        .code16gcc
)");

extern "C" int korvo_dos_main() {
  uint16_t psp = korvo_psp_segment();
  uint8_t length = korvo::dos::PeekByte(psp, 0x80);
  uint8_t mode = 0;
  uint32_t ticks = 0;
  for (uint16_t i = 0; i < length && i < 127; ++i) {
    uint8_t c = korvo::dos::PeekByte(psp, static_cast<uint16_t>(0x81 + i));
    if (c == 'b' || c == 'c') mode = c;
    if (c >= '0' && c <= '9') ticks = ticks * 10 + (c - '0');
  }
  if (mode == 0 || ticks == 0 || ticks > 0xFFFF) return 1;
  break_timer_install(ticks, mode);
  // Resident: the program's block up to the end of its data segment.
  korvo::Regs r = korvo::dos::DosCall(0x3100);
  r.DX() = static_cast<uint16_t>(korvo::dos::DataSegment() + 0x1000 - psp);
  korvo::dos::Raise(0x21, r);
  return 2;
}
