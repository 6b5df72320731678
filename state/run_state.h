// korvo's run-wide values, one record handed to every procedure of its run.
#pragma once

#include <stdint.h>

#include "base/text.h"
#include "base/types.h"
#include "console/console.h"
#include "platform/platform.h"
#include "platform/regs.h"

namespace korvo {

// Drive numbers 1 to 30 have a benchmark file entry.
constexpr uint8_t kLastBestDrive = 30;
constexpr uint16_t kLabelBufferSize = 64;

struct LogFileState {
  Text Name;
  Handle File = kNoHandle;
  // The first failure of its creation or of a write, 0 while every line reached it.
  int Failure = 0;
};

struct LogCreatedState {
  Date Day;
  TimeOfDay Time;
};

// The status console's platform and generator are the run's own.
struct RunState : StatusConsole {
  explicit RunState(Platform& pc) : StatusConsole(pc), Pc(pc), LabelBuffer(pc.Low().Reserve(kLabelBufferSize)) {}

  // Byte i of LabelBuffer, counted from 1 as the log lines count it.
  uint8_t& Label(uint16_t i) { return LabelBuffer.Bytes[i - 1]; }

  Platform& Pc;

  TimeOfDay RunStart;
  TimeOfDay DetectStart;
  // The same moments on the clock that never goes back, which the elapsed times count from.
  Stamp RunStartStamp;
  Stamp DetectStartStamp;

  LogFileState LogFile;
  Text LogNumber;
  LogCreatedState LogCreated;

  korvo::Regs Regs;
  FarBlock LabelBuffer;
  uint8_t FirstUnit = 0;
  uint8_t UnitCount = 0;
  uint8_t CurUnit = 0;

  // Indexed by drive number; entry 0 stays unused.
  int64_t BestSize[kLastBestDrive + 1] = {};
  Text BestPath[kLastBestDrive + 1];

  uint8_t TransferBuffer = 0;
};

}  // namespace korvo
