// The DOS machine beneath the platform: the interrupt primitive, segments, far memory, ports.
#pragma once

#include <stdint.h>

#include "platform/regs.h"

extern "C" {
// Loads the record's registers, raises interrupt number and stores all ten fields back.
void korvo_raise(uint8_t number, korvo::Regs* regs);
uint16_t korvo_psp_segment();
// The device error number of the last critical error since the last call, or -1.
int korvo_take_device_error();
void korvo_break_handler();
void korvo_critical_handler();
}

namespace korvo::dos {

inline void Raise(uint8_t number, Regs& regs) { korvo_raise(number, &regs); }

inline uint16_t DataSegment() {
  uint16_t ds;
  asm volatile("movw %%ds, %0" : "=r"(ds));
  return ds;
}

inline uint16_t CodeSegment() {
  uint16_t cs;
  asm volatile("movw %%cs, %0" : "=r"(cs));
  return cs;
}

// The offset of a near object in the data segment.
inline uint16_t Near(const void* p) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

// Memory outside the data segment is reached through FS, which the compiler never uses.
inline uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  uint8_t v;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%w2), %0" : "=q"(v) : "r"(segment), "b"(offset));
  return v;
}

inline uint32_t PeekLong(uint16_t segment, uint16_t offset) {
  uint32_t v;
  asm volatile("movw %w1, %%fs\n\tmovl %%fs:(%w2), %0" : "=r"(v) : "r"(segment), "b"(offset));
  return v;
}

inline void PokeWord(uint16_t segment, uint16_t offset, uint16_t v) {
  asm volatile("movw %w0, %%fs\n\tmovw %w1, %%fs:(%w2)" : : "r"(segment), "r"(v), "b"(offset) : "memory");
}

inline uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  uint16_t v;
  asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%w2), %0" : "=r"(v) : "r"(segment), "b"(offset));
  return v;
}

inline void OutByte(uint16_t port, uint8_t v) { asm volatile("outb %0, %w1" : : "a"(v), "Nd"(port)); }

inline uint8_t InByte(uint16_t port) {
  uint8_t v;
  asm volatile("inb %w1, %0" : "=a"(v) : "Nd"(port));
  return v;
}

inline void DisableInterrupts() { asm volatile("cli" ::: "memory"); }
inline void EnableInterrupts() { asm volatile("sti" ::: "memory"); }

// DOS's answer as a code: 0, or the error in AX when carry is set. A call failed by our
// critical-error handler comes back as 150 plus the device error number.
int DosResult(const Regs& regs);
// The same from the carry flag and AX; a failure, or a device error waiting to be taken, goes
// the long way.
int DosFailure(bool carry, uint16_t ax);
[[gnu::always_inline]] inline int DosAnswer(bool carry, uint16_t ax) {
  uint8_t failed = carry;
  asm volatile("orb %%cs:korvo_device_failed, %0" : "+q"(failed));
  if (failed == 0) return 0;
  return DosFailure(carry, ax);
}

// Ctrl-C or Ctrl-Break seen by their handlers (the code-segment byte korvo_break_flag, never
// cleared): one load, since the benchmark loop looks at it every iteration.
[[gnu::always_inline]] inline bool BreakSeen() {
  uint8_t seen;
  asm volatile("movb %%cs:korvo_break_flag, %0" : "=q"(seen));
  return seen != 0;
}

// INT 21h for the services that take no more than AX, BX, CX, DX and one segment register
// and answer in AX, DX and carry (the file and memory calls that the benchmarks repeat): no
// register record to fill, load and store back. DOS need not keep the upper halves of the
// 32-bit registers, so all eight are saved around the interrupt (PUSHAD/POPAD, with AX and DX
// written into their saved places; neither touches the flags): the compiler then keeps its
// own values anywhere, and a function of one call saves nothing of its own. DS and ES stay
// the data segment unless a segment is given for them. Always inline: a call of its own, with
// AX and DX passed through memory, cost as much as the rest of the service's path.
[[gnu::always_inline]] inline int DosShortCall(uint16_t& ax, uint16_t bx, uint16_t cx, uint16_t& dx) {
  bool carry;
  asm volatile(
      "pushal\n\tint $0x21\n\tmovw %%ax, 28(%%esp)\n\tmovw %%dx, 20(%%esp)\n\tpopal"
      : "+a"(ax), "+d"(dx), "=@ccc"(carry)
      : "b"(bx), "c"(cx)
      : "memory");
  return DosAnswer(carry, ax);
}

// The same with DS (a buffer's segment for DS:DX).
[[gnu::always_inline]] inline int DosShortCallDs(uint16_t& ax, uint16_t bx, uint16_t cx, uint16_t& dx, uint16_t ds) {
  bool carry;
  asm volatile(
      "pushal\n\tpushw %%ds\n\tmovw %w[seg], %%ds\n\tint $0x21\n\tpopw %%ds\n\t"
      "movw %%ax, 28(%%esp)\n\tmovw %%dx, 20(%%esp)\n\tpopal"
      : "+a"(ax), "+d"(dx), "=@ccc"(carry)
      : "b"(bx), "c"(cx), [seg] "r"(ds)
      : "memory");
  return DosAnswer(carry, ax);
}

// The same with ES (a memory block's segment).
[[gnu::always_inline]] inline int DosShortCallEs(uint16_t& ax, uint16_t es) {
  bool carry;
  uint16_t bx = 0, cx = 0, dx = 0;
  uint32_t seg = es;
  asm volatile(
      "pushl %%ebp\n\tpushw %%es\n\tmovw %%si, %%es\n\tint $0x21\n\tpopw %%es\n\tpopl %%ebp"
      : "+a"(ax), "+d"(dx), "+b"(bx), "+c"(cx), "+S"(seg), "=@ccc"(carry)
      :
      : "edi", "memory");
  return DosAnswer(carry, ax);
}

// INT 21h with the given AX and the data segment in DS and ES.
Regs DosCall(uint16_t ax);

}  // namespace korvo::dos
