// The one register record of every interrupt call, and the buffer address form ES:BX uses.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace korvo {

// A 16-bit register with its two byte halves, as the processor lays them out.
union Reg16 {
  uint16_t X;
  struct {
    uint8_t L;
    uint8_t H;
  } B;
};

struct Regs {
  Reg16 A{}, B{}, C{}, D{};
  uint16_t BP = 0, SI = 0, DI = 0, DS = 0, ES = 0, Flags = 0;

  uint16_t& AX() { return A.X; }
  uint16_t& BX() { return B.X; }
  uint16_t& CX() { return C.X; }
  uint16_t& DX() { return D.X; }
  uint8_t& AL() { return A.B.L; }
  uint8_t& AH() { return A.B.H; }
  uint8_t& BL() { return B.B.L; }
  uint8_t& BH() { return B.B.H; }
  uint8_t& CL() { return C.B.L; }
  uint8_t& CH() { return C.B.H; }
  uint8_t& DL() { return D.B.L; }
  uint8_t& DH() { return D.B.H; }
};

static_assert(sizeof(Regs) == 20, "ten 16-bit fields");
static_assert(offsetof(Regs, A) == 0 && offsetof(Regs, B) == 2 && offsetof(Regs, C) == 4 &&
                  offsetof(Regs, D) == 6 && offsetof(Regs, BP) == 8 && offsetof(Regs, SI) == 10 &&
                  offsetof(Regs, DI) == 12 && offsetof(Regs, DS) == 14 && offsetof(Regs, ES) == 16 &&
                  offsetof(Regs, Flags) == 18,
              "AX, BX, CX, DX, BP, SI, DI, DS, ES, Flags in that order");

constexpr uint16_t kCarryFlag = 1;

// A buffer that an interrupt reaches through a segment and an offset.
struct FarBlock {
  uint16_t Segment = 0;
  uint16_t Offset = 0;
  uint8_t* Bytes = nullptr;
  uint16_t Size = 0;
};

// Conventional memory as the interrupts see it: a small block addressed by segment:offset.
// Buffers handed to an interrupt are reserved here, so a platform layer decodes ES:BX itself.
class LowMemory {
 public:
  static constexpr uint16_t kSize = 512;

  // base_segment:base_offset is the address of the block's first byte.
  LowMemory(uint16_t base_segment, uint16_t base_offset)
      : segment_(base_segment), offset_(base_offset) {}

  // For a platform whose interrupts reach the run's own data segment: the block's address
  // becomes where its bytes really live. Call it before the first Reserve.
  void PlaceInSegment(uint16_t data_segment) {
    segment_ = data_segment;
    offset_ = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(bytes_));
  }

  // A zeroed block of size bytes; Bytes is null when the area is used up.
  FarBlock Reserve(uint16_t size);
  // The bytes at segment:offset when all len of them lie in the block, else null.
  uint8_t* Resolve(uint16_t segment, uint16_t offset, uint16_t len);

 private:
  uint16_t segment_;
  uint16_t offset_;
  uint16_t used_ = 0;
  uint8_t bytes_[kSize] = {};
};

}  // namespace korvo
