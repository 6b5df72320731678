// The DOS machine beneath the platform: the interrupt primitive, segments, far memory, ports.
#pragma once

#include <stdint.h>

#include "platform/regs.h"

extern "C" {
// Loads the record's registers, raises interrupt number and stores all ten fields back.
void korvo_raise(uint8_t number, korvo::Regs* regs);
uint16_t korvo_psp_segment();
// Set by the Ctrl-C and Ctrl-Break handlers; never cleared.
uint8_t korvo_break_seen();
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

// INT 21h with the given AX and the data segment in DS and ES.
Regs DosCall(uint16_t ax);

}  // namespace korvo::dos
