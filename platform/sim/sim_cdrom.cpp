/*
 * Answers interrupts 2Fh and 21h from a script of canned values. Install puts one handler on the
 * PC; it passes each call to Multiplex or Dos, which pick an answer by AX and write it to the
 * caller's registers or, through the PC's low memory, to its buffer.
 */
#include "platform/sim/sim_cdrom.h"

namespace korvo::sim {

namespace {

void Fail(Regs& regs, uint16_t code) {
  regs.AX() = code;
  regs.Flags |= kCarryFlag;
}

void Multiplex(const SimCdrom& s, SimPc& pc, Regs& regs) {
  switch (regs.AX()) {
    case 0x1500:
      regs.BX() = s.Count;
      regs.CL() = s.FirstUnit;
      return;
    case 0x150D: {
      uint8_t* buffer = pc.Low().Resolve(regs.ES, regs.BX(), static_cast<uint16_t>(s.Letters.size()));
      // An address outside low memory gets no bytes, and the registers stay as they were.
      if (buffer != nullptr)
        for (size_t i = 0; i < s.Letters.size(); ++i) buffer[i] = s.Letters[i];
      return;
    }
    case 0x150B:
      regs.BX() = s.Signature;
      regs.AX() = s.Served.count(static_cast<uint8_t>(regs.CX())) != 0 ? 0x5AD4 : 0;
      return;
    case 0x150C:
      regs.BH() = s.Major;
      regs.BL() = s.Minor;
      return;
    case 0x1503: {
      auto it = s.Abstracts.find(static_cast<uint8_t>(regs.CX()));
      if (it == s.Abstracts.end()) {
        Fail(regs, 15);
        return;
      }
      uint8_t* buffer = pc.Low().Resolve(regs.ES, regs.BX(), static_cast<uint16_t>(it->second.size()));
      if (buffer != nullptr)
        for (size_t i = 0; i < it->second.size(); ++i) buffer[i] = it->second[i];
      return;
    }
    default:
      return;
  }
}

void Dos(const SimCdrom& s, Regs& regs) {
  if (regs.AX() == 0x4409) {
    auto it = s.RemoteDx.find(regs.BL());
    if (it == s.RemoteDx.end()) {
      Fail(regs, 15);
    } else {
      regs.DX() = it->second;
      // Clears a carry that an earlier failed call may have left in the record.
      regs.Flags &= static_cast<uint16_t>(~kCarryFlag);
    }
  } else if (regs.AX() == 0x4408) {
    auto it = s.RemovableAx.find(regs.BL());
    regs.AX() = it == s.RemovableAx.end() ? 15 : it->second;
  }
}

}  // namespace

void SimCdrom::Install(SimPc& pc) const {
  // The handler owns this copy, so the original may change or go away; pc is held by reference and
  // must outlive the handler.
  SimCdrom script = *this;
  pc.Interrupt = [script, &pc](uint8_t number, Regs& regs) {
    if (number == 0x2F && script.Installed) Multiplex(script, pc, regs);
    if (number == 0x21) Dos(script, regs);
  };
}

std::vector<uint8_t> AbstractBytes(const std::string& name) {
  std::vector<uint8_t> bytes(name.begin(), name.end());
  // Also cuts a longer name, so the result is 38 bytes with its zero.
  bytes.resize(37, ' ');
  bytes.push_back(0);
  return bytes;
}

}  // namespace korvo::sim
