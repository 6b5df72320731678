// Scripted CD-ROM extensions and device IOCTL answers for the simulated PC.
#pragma once

#include <stdint.h>

#include <map>
#include <set>
#include <vector>

#include "platform/sim/sim_pc.h"

namespace korvo::sim {

struct SimCdrom {
  // Without the extensions nothing answers 2Fh and every register stays as it was.
  bool Installed = true;
  uint16_t Count = 1;                 // BX of 1500h
  uint8_t FirstUnit = 3;              // CL of 1500h
  std::vector<uint8_t> Letters{3};    // the bytes 150Dh writes
  uint16_t Signature = 0xADAD;        // BX of 150Bh
  std::set<uint8_t> Served{3};        // drives for which 150Bh gives AX != 0
  uint8_t Major = 2, Minor = 23;      // 150Ch
  // Bytes 1503h writes per drive; a drive without an entry fails and leaves the buffer.
  std::map<uint8_t, std::vector<uint8_t>> Abstracts;
  // 4409h: DX per IOCTL drive number (1 = A); without an entry the call fails, AX = 15.
  std::map<uint8_t, uint16_t> RemoteDx{{4, 0x1000}};
  // 4408h: AX per IOCTL drive number; without an entry AX = 15.
  std::map<uint8_t, uint16_t> RemovableAx{{4, 1}};

  // Makes pc answer as scripted here; the script is copied.
  void Install(SimPc& pc) const;
};

// The abstract field as the extensions store it: the name, blanks to 37 bytes, then a zero.
std::vector<uint8_t> AbstractBytes(const std::string& name);

}  // namespace korvo::sim
