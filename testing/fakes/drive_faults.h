// The fake drive host's faults: its calls and its drives' counted by kind, and the Nth call of a
// kind made to fail, once or from then on, with a failure that kind of call can really have.
// The counting is the simulated PC's (platform/sim/fault_injector.h).
#pragma once

#include <errno.h>
#include <stdint.h>

#include <vector>

#include "platform/drive_host.h"
#include "platform/sim/fault_injector.h"

namespace korvo::fakes {

// The calls that can fail. Screen, ScreenRewrites, Say, Report, NamesDrive, DiscardOutput,
// SystemName, Exit and the drive's clock have no failure to give. An output's calls count on
// its own letter ('A' + the Output), a drive's reads on its drive's ('A' + its index).
enum class DriveCall : uint8_t {
  kInterruption,   // the code asked for: 255 (Ctrl-C), 143 (SIGTERM), 129 (SIGHUP); it stays asked
  kFlushReport,    // errno: not all of the report reached standard output
  kDeviceName,     // errno: the machine's drives cannot be listed (once, at the first call)
  kOpenDrive,      // errno, as the Linux host tells them apart
  kRead,           // a sense key, or kNoDevice
  kProcessorTime,  // errno: the system does not count it
  kCreateOutput,   // errno
  kWriteOutput,    // errno, or kShortWrite: the output breaks part way
  kCloseOutput,    // errno: the last bytes do not reach the file
  kLoadFile,       // errno, or kShortLoad: a saved document read in part
  kFileLength,     // errno: a map's or an image's length cannot be had
  kOpenImage,      // errno
  kWriteImage,     // errno, or kShortWrite: half of it written
  kSyncImage,      // errno
  kBeginMap,       // errno: the new map beside the old cannot be made
  kFinishMap,      // errno: the new map does not reach its medium whole, nor its name
  kLend,           // ENOMEM: no more memory for a damaged disc's map
};
constexpr int kDriveCalls = 17;

using DriveFaults = sim::BasicFaultInjector<DriveCall, kDriveCalls>;
using DriveFault = DriveFaults::Fault;
using DriveFailure = DriveFaults::FailedCall;

inline const char* DriveCallName(DriveCall kind) {
  static const char* const kNames[kDriveCalls] = {
      "Interruption", "FlushReport",  "DeviceName",  "OpenDrive",   "Read",
      "ProcessorTime", "CreateOutput", "WriteOutput", "CloseOutput", "LoadFile",
      "FileLength",   "OpenImage",    "WriteImage",  "SyncImage",   "BeginMap",
      "FinishMap",    "Lend",
  };
  return kNames[static_cast<int>(kind)];
}

// A read's sense keys, as the drive answers them, and the device itself gone.
constexpr int kSenseNotReady = 2;        // no disc, the tray open: the medium gone
constexpr int kSenseMediumError = 3;     // the sectors cannot be read
constexpr int kSenseHardwareError = 4;   // nor these
constexpr int kSenseUnitAttention = 6;   // the medium changed
constexpr int kNoDevice = -ENODEV;
// A write that stores half of its bytes before it fails with ENOSPC; a saved document of which
// only the first half is read.
constexpr int kShortWrite = -1;
constexpr int kShortLoad = -1;

inline drive::ReadResult ReadResultOf(int code) {
  switch (code) {
    case kSenseNotReady: return drive::ReadResult::kMediumGone;
    case kSenseUnitAttention: return drive::ReadResult::kMediumChanged;
    case kNoDevice: return drive::ReadResult::kDriveGone;
    default: return drive::ReadResult::kUnreadable;
  }
}

inline int CodeOf(drive::ReadResult result) {
  switch (result) {
    case drive::ReadResult::kMediumGone: return kSenseNotReady;
    case drive::ReadResult::kMediumChanged: return kSenseUnitAttention;
    case drive::ReadResult::kDriveGone: return kNoDevice;
    default: return kSenseMediumError;
  }
}

// The failures each kind can really have, for a sweep to take in turn.
inline std::vector<int> FailuresOf(DriveCall kind) {
  switch (kind) {
    case DriveCall::kInterruption: return {255, 143, 129};
    case DriveCall::kFlushReport: return {ENOSPC, EIO, EPIPE};
    case DriveCall::kDeviceName: return {EIO};
    case DriveCall::kOpenDrive: return {EACCES, ENOMEDIUM, EIO, EBUSY, ENXIO};
    case DriveCall::kRead:
      return {kSenseMediumError, kSenseNotReady, kSenseUnitAttention, kSenseHardwareError, kNoDevice};
    case DriveCall::kProcessorTime: return {ENOSYS};
    case DriveCall::kCreateOutput: return {EACCES, ENOSPC, EROFS, ENOENT, EISDIR};
    case DriveCall::kWriteOutput: return {ENOSPC, EIO, EPIPE, kShortWrite};
    case DriveCall::kCloseOutput: return {ENOSPC, EIO, EDQUOT};
    case DriveCall::kLoadFile: return {ENOENT, EACCES, EIO, EISDIR, kShortLoad};
    case DriveCall::kFileLength: return {EACCES, EIO};
    case DriveCall::kOpenImage: return {EACCES, ENOSPC, EROFS, EISDIR};
    case DriveCall::kWriteImage: return {ENOSPC, EIO, kShortWrite};
    case DriveCall::kSyncImage: return {EIO, ENOSPC};
    case DriveCall::kBeginMap: return {EACCES, ENOSPC, EROFS};
    case DriveCall::kFinishMap: return {ENOSPC, EIO};
    case DriveCall::kLend: return {ENOMEM};
  }
  return {};
}

inline uint8_t LetterOf(drive::Output which) { return static_cast<uint8_t>('A' + static_cast<int>(which)); }

}  // namespace korvo::fakes
