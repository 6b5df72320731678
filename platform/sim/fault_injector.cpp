#include "platform/sim/fault_injector.h"

#include <cstdio>
#include <cstdlib>

namespace korvo::sim {

const char* KindName(CallKind kind) {
  static const char* const kNames[kCallKinds] = {
      "FindFirst",    "FindNext",      "CreateText",    "AppendText", "WriteText",    "CloseText",
      "CheckText",    "OpenRecords",   "Seek",          "FileSize",   "ReadRecords",  "WriteRecords",
      "CloseRecords", "CreateScratch", "RemoveScratch", "Obtain",     "MediumStatus", "CallInterrupt",
  };
  return kNames[static_cast<int>(kind)];
}

void FaultInjector::Clear() {
  faults_.clear();
  for (int k = 0; k < kCallKinds; ++k) {
    calls_[k] = 0;
    failures_[k] = 0;
    for (uint32_t& n : lettered_[k]) n = 0;
  }
  ticks_ = 0;
}

int FaultInjector::Look(CallKind kind, uint8_t letter) {
  int k = Index(kind);
  uint32_t nth = calls_[k];
  uint32_t on_drive = letter >= 'A' && letter <= 'Z' ? lettered_[k][letter - 'A'] : 0;
  if (OnTake) OnTake(kind, letter);
  for (const Fault& f : faults_) {
    if (f.Kind != kind || (f.Letter != 0 && f.Letter != letter)) continue;
    uint32_t n = f.Letter != 0 ? on_drive : nth;
    if (n == f.At || (f.FromThenOn && n > f.At)) return f.Code;
  }
  return 0;
}

void FaultInjector::NoteFailure(const FailedCall& call) {
  ++failures_[Index(call.Kind)];
  if (OnFailure) OnFailure(call);
}

uint32_t FaultInjector::Calls(CallKind kind, uint8_t letter) const {
  return letter >= 'A' && letter <= 'Z' ? lettered_[Index(kind)][letter - 'A'] : 0;
}

void FaultInjector::DefaultOverBudget() {
  std::fprintf(stderr, "the simulated run went past its budget of calls: it does not end\n");
  std::abort();
}

}  // namespace korvo::sim
